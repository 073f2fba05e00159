// The real executable, headless: a shipped level won by the level tool's
// solution, traced; and the usage errors of bad arguments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "engine/io/read_file.h"
#include "platform/headless/headless_options.h"
#include "tests/platform/headless/run_app.h"

namespace fs = std::filesystem;

namespace {

using run_app::BuildApp;
using run_app::RunCommand;
using run_app::TempDir;

}  // namespace

// The solver's answer becomes the player's input: the letters on the tool's first output line turn
// into swipes, the game plays them headless, and the counts read from its trace are held against
// the number of letters.
TEST(HeadlessGame, ShippedLevelWonBySolverScriptTracesTheResult) {
    const fs::path game = BuildApp("stackway"), tool = BuildApp("stackway-levels");
    if (!fs::exists(game) || !fs::exists(tool)) GTEST_SKIP() << "build stackway and stackway-levels first";
    const int level = 7;
    const std::string levelFile =
        std::string(STACKWAY_ASSETS_DIR) + "/Levels/Level" + std::to_string(level) + ".json";
    int status = 0;
    std::string solution = RunCommand(tool.string() + " solve " + levelFile, status);
    ASSERT_EQ(status, 0) << solution;
    // Just the first output line holds the moves, as letters parted by spaces; reading further
    // would turn the rest of the tool's output into swipes. If there is no newline, find gives
    // npos and substr keeps the whole text.
    std::istringstream first(solution.substr(0, solution.find('\n')));

    const fs::path dir = TempDir("e2e");
    std::ofstream script(dir / "win.txt");
    script << "wait 1.5\n";  // the logo, then the spawn
    int moves = 0;
    // A line "U R" writes swipe up, wait 1.2, swipe right, wait 1.2, and leaves moves at 2. A word
    // other than U, D or L falls through to right, so a new letter in the tool's output needs its
    // own branch here.
    for (std::string m; first >> m; ++moves)
        script << "swipe "
               << (m == "U"   ? "up"
                   : m == "D" ? "down"
                   : m == "L" ? "left"
                              : "right")
               << "\nwait 1.2\n";  // longer than any slide
    // The game is another process and reads the script from disk, so the buffered text has to be
    // flushed before the command runs.
    script.close();
    // With no moves the HasMove check further down would compare 0 with 0 and prove nothing.
    ASSERT_GT(moves, 0);

    // The trace goes to standard output, where RunCommand picks it up. Standard error is dropped
    // because the loop below fails on a line that is not JSON, and a log line among the records
    // would be one.
    const std::string cmd = game.string() + " --headless --assets " STACKWAY_ASSETS_DIR " --data " +
                            (dir / "data").string() + " --seed 3 --level " + std::to_string(level) +
                            " --script " + (dir / "win.txt").string() + " --trace - 2>/dev/null";
    const std::string trace = RunCommand(cmd, status);
    ASSERT_EQ(status, 0) << trace;

    // Counters rather than flags, so that a result shown twice or an unlock written twice fails
    // the test too.
    int hasMove = 0, wins = 0, losses = 0, unlockWrites = 0;
    double winAt = -1, unlockAt = -1;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // With exceptions switched off, a bad line comes back as a discarded value, and the
        // assertion can then print the line itself.
        auto rec = sw::Json::parse(line, nullptr, false);
        ASSERT_FALSE(rec.is_discarded()) << line;
        ASSERT_TRUE(rec.contains("t") && rec.contains("f")) << line;
        // The record is not const, so reading an absent key yields null, and the comparison is
        // false instead of an error. That lets the tests below run over records of different
        // kinds.
        if (rec["type"] == "spawn") {
            EXPECT_EQ(rec["template"], level);
        }
        if (rec["type"] == "event" && rec["name"] == "HasMove") ++hasMove;
        if (rec["type"] == "event" && rec["name"] == "ShowResult") {
            (rec["isWin"] == true ? wins : losses)++;
            winAt = rec["t"].get<double>();
        }
        // Winning level 7 has to store 8 under levelUnlock; writes of other values to that key are
        // not counted.
        if (rec["type"] == "pref" && rec["key"] == "levelUnlock" && rec["value"] == level + 1) {
            ++unlockWrites;
            unlockAt = rec["t"].get<double>();
        }
    }
    EXPECT_EQ(hasMove, moves);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 0);
    EXPECT_EQ(unlockWrites, 1);
    // The unlock is stored one virtual second before the result is shown, so progress is already
    // kept while the player waits for the panel. A change to that delay has to be made here too;
    // the tolerance covers floating-point rounding alone.
    EXPECT_NEAR(winAt - unlockAt, 1.0, 1e-6);
    fs::remove_all(dir);
}

// The shipped assets with the demo canvas added to the home scene: looks and
// taps from a script reach the real game's UI frame and come back in the trace.
TEST(HeadlessGame, ScriptLooksAndTapsThroughTheLaidOutUI) {
    // The canvas is spliced into a private copy of the assets, the script looks at two paths and
    // taps two others, and the answers are read back in script order.
    const fs::path game = BuildApp("stackway");
    if (!fs::exists(game)) GTEST_SKIP() << "build stackway first";
    const fs::path dir = TempDir("ui");
    // The home scene is rewritten below, so the game gets its own copy and the shipped assets stay
    // as they are.
    fs::copy(STACKWAY_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
    auto home = sw::Json::parse(sw::ReadText((dir / "assets/Scenes/Home.json").string()));
    // Read as plain text rather than parsed at once, because the references are patched by string
    // search before the JSON is built.
    std::ifstream demoFile(STACKWAY_FIXTURES_DIR "/ui/UI/DemoCanvas.json");
    std::string demo((std::istreambuf_iterator<char>(demoFile)), std::istreambuf_iterator<char>());
    // Scene references start at the scene's roots, template ones at the template's.
    for (const char* ref : {"\"Progress/Fill\"", "\"Shop/Content\""}) {
        // The search includes the opening quote, so at + 1 lands just inside the string:
        // "Progress/Fill" becomes "DemoCanvas/Progress/Fill". One occurrence of each reference is
        // patched; a second one in the fixture would keep its old path.
        const size_t at = demo.find(ref);
        // Without this stop a missing reference would give npos, at + 1 would wrap to 0, and the
        // prefix would land in front of the whole document.
        ASSERT_NE(at, std::string::npos);
        demo.insert(at + 1, "DemoCanvas/");
    }
    home["objects"].push_back(sw::Json::parse(demo));
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the game starts. The script below relies on the same thing.
    std::ofstream(dir / "assets/Scenes/Home.json") << home.dump();
    // One path of each pair is meant to work and the other to be refused: Nowhere does not exist,
    // and the Buy button of Item5 lies outside the visible part of the shop list.
    std::ofstream(dir / "s.txt") << "wait 1.5\nlook DemoCanvas/Next\nlook DemoCanvas/Nowhere\n"
                                    "tap DemoCanvas/Shop/Content/Item5/Buy\ntap DemoCanvas/Next\n";
    int status = 0;
    const std::string trace = RunCommand(game.string() + " --headless --assets " + (dir / "assets").string() +
                                             " --data " + (dir / "data").string() + " --script " +
                                             (dir / "s.txt").string() + " --trace - 2>/dev/null",
                                         status);
    ASSERT_EQ(status, 0) << trace;
    std::vector<sw::Json> widgets, taps;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        auto rec = sw::Json::parse(line, nullptr, false);
        if (rec.is_discarded()) continue;
        if (rec["type"] == "widget") widgets.push_back(rec);
        if (rec["type"] == "tap") taps.push_back(rec);
    }
    // The look at a path that does not exist is traced as well, with found false, so two looks
    // give two records. The count is asserted because the lines below index into the vector.
    ASSERT_EQ(widgets.size(), 2u) << trace;
    EXPECT_EQ(widgets[0]["label"], "NEXT");
    EXPECT_EQ(widgets[0]["tappable"], true);
    EXPECT_EQ(widgets[0]["rect"].size(), 4u);
    EXPECT_EQ(widgets[1]["found"], false);
    ASSERT_EQ(taps.size(), 2u);
    // A refused tap still leaves a record, with the reason for it, and the script goes on to the
    // next tap without the run failing.
    EXPECT_EQ(taps[0]["pressed"], false);
    EXPECT_EQ(taps[0]["reason"], "clipped out of view");
    EXPECT_EQ(taps[1]["pressed"], true);
    EXPECT_EQ(taps[1]["hit"], "DemoCanvas/Next");
    fs::remove_all(dir);
}

// The ad network follows the virtual clock and the seed: two runs trace the same
// requests and events in the same frames; the analytics event lands in the data folder.
TEST(HeadlessGame, AdsReplayWithTheSeedAndAnalyticsStaysInTheDataFolder) {
    const fs::path game = BuildApp("stackway");
    if (!fs::exists(game)) GTEST_SKIP() << "build stackway first";
    const fs::path dir = TempDir("ads");
    // Runs the game with a data folder of its own, so that the second run does not start from what
    // the first one stored, and keeps the ad records as raw text. Comparing whole lines compares
    // the times and frames in them too.
    auto adLines = [&](const std::string& data) {
        int status = 0;
        const std::string trace = RunCommand(
            game.string() + " --headless --assets " STACKWAY_ASSETS_DIR " --data " + (dir / data).string() +
                " --seed 4 --seconds 12 --ads fill=0.5,latency=0.4,retry=1 --trace - 2>/dev/null",
            status);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
        // returns a vector does not allow.
        EXPECT_EQ(status, 0);
        std::vector<std::string> out;
        std::istringstream in(trace);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"type\":\"ad\"") != std::string::npos) out.push_back(line);
        return out;
    };
    const auto first = adLines("a"), second = adLines("b");
    // Two empty lists would be equal as well, so a minimum number of records is required before
    // the comparison means anything.
    EXPECT_GT(first.size(), 6u);
    EXPECT_EQ(first, second);
    std::ifstream events(dir / "a" / "analytics.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(events, line)) << "no analytics event in the data folder";
    EXPECT_NE(line.find("\"event\":\"level_start\""), std::string::npos) << line;
    fs::remove_all(dir);
}

// A restart quits after its frame and starts again from the same store: the
// level reached stays (the level flag is not applied twice) and the trace goes on.
TEST(HeadlessGame, ScriptRestartStartsAgainFromTheSameStore) {
    const fs::path game = BuildApp("stackway");
    if (!fs::exists(game)) GTEST_SKIP() << "build stackway first";
    const fs::path dir = TempDir("restart");
    // The resize and the restart take no virtual time: the restart is expected at t 2.0, frame
    // 120, which is the end of the first wait at 60 frames a second.
    std::ofstream(dir / "s.txt") << "wait 2\nresize 1280 720\nrestart\nwait 2\n";
    int status = 0;
    const std::string trace = RunCommand(
        game.string() + " --headless --assets " STACKWAY_ASSETS_DIR " --data " + (dir / "data").string() +
            " --level 3 --script " + (dir / "s.txt").string() + " --trace - 2>/dev/null",
        status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> starts;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"type\":\"run\"") != std::string::npos ||
            line.find("\"type\":\"spawn\"") != std::string::npos)
            starts.push_back(line.substr(line.find("\"type\"")));
    // The text before "type" is cut off, so times and frames do not matter here. The second run
    // record has seed 2 and no level, yet level 3 spawns again: it comes from the store and not
    // from the flag.
    EXPECT_EQ(starts, (std::vector<std::string>{
                          R"("type":"run","front":"headless","seed":1,"level":3})",
                          R"("type":"spawn","level":3,"template":3})",
                          R"("type":"run","front":"headless","seed":2})",
                          R"("type":"spawn","level":3,"template":3})",
                      }));
    EXPECT_NE(trace.find(R"("t":2.0,"f":120,"type":"input","kind":"restart")"), std::string::npos);
    fs::remove_all(dir);
}

// Checked in two stages: the parser is called in this process for the wording of its errors, then
// the executable is run to see that bad input ends in exit code 2.
TEST(HeadlessGame, BadArgumentsAreUsageErrorsNamingTheArgument) {
    struct Case {
        std::vector<std::string> args;
        const char* expect;
    } cases[] = {
        {{"--headless", "--seed", "abc"}, "--seed needs a whole number"},
        {{"--headless", "--level", "-3"}, "--level needs a level number"},
        {{"--headless", "--frames", "0"}, "--frames needs a whole number of frames > 0"},
        {{"--headless", "--seconds", "1", "--frames", "5"}, "cannot both"},
        {{"--headless", "--trace"}, "--trace needs a value"},
        {{"--headless", "--bogus"}, "unknown argument \"--bogus\""},
        {{"--headless", "--seconds", "1e300"}, "--seconds needs a number of seconds > 0 and <= 1e7"},
        {{"--headless", "--autoplay", "0"}, "--autoplay needs a number of levels > 0"},
        {{"--headless", "--autoplay", "3", "--script", "s.txt"}, "--autoplay and --script cannot both"},
        {{"--headless", "--explore", "0"}, "--explore needs a number of virtual minutes > 0"},
        {{"--headless", "--explore", "1", "--script", "s.txt"}, "--explore runs by itself"},
        {{"--headless", "--replay", "r.txt"}, "--replay goes with --explore"},
    };
    // The error string is made anew for each case, so a message left by the case before cannot
    // satisfy the next one. The expected text is a part of the message, which leaves the rest of
    // the wording free.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(sw::headless::ParseHeadlessArgs(c.args, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    const fs::path game = BuildApp("stackway");
    // A skip here comes after the parser cases, whose failures are still reported.
    if (!fs::exists(game)) GTEST_SKIP() << "build stackway for the exit codes";
    int status = 0;
    std::string out = RunCommand(game.string() + " --headless --level x 2>&1", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("--level"), std::string::npos) << out;
    // The arguments are well formed this time and it is the script file that is absent; that has
    // to end in the same exit code and name the path.
    out = RunCommand(
        game.string() + " --headless --assets " STACKWAY_ASSETS_DIR " --script /nonexistent/s.txt 2>&1",
        status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("/nonexistent/s.txt"), std::string::npos) << out;
    out =
        RunCommand(game.string() + " --headless --assets " STACKWAY_ASSETS_DIR " --ads fill=2 2>&1", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("--ads: fill needs a chance from 0 to 1"), std::string::npos) << out;
}

// A level number beyond the authored ones is no error: the run ends with 0 and reports the
// substitution. The expected text stops before the template's number, so the choice of template
// stays open, but the count of 75 has to follow the shipped levels.
TEST(HeadlessGame, ALevelPastTheAuthoredOnesSaysWhichTemplateItPlays) {
    const fs::path game = BuildApp("stackway");
    if (!fs::exists(game)) GTEST_SKIP() << "build stackway first";
    int status = 0;
    const std::string out = RunCommand(
        game.string() + " --headless --assets " STACKWAY_ASSETS_DIR " --level 99999 --frames 120 2>&1",
        status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("level 99999 is past the 75 authored levels: it plays template Levels/Level"),
              std::string::npos)
        << out;
}

// The level tool words its errors as the game does, and finds the game's templates
// from any folder, as the game finds its assets.
TEST(LevelTool, CommandLine) {
    const fs::path tool = BuildApp("stackway-levels");
    if (!fs::exists(tool)) GTEST_SKIP() << "build stackway-levels first";
    const fs::path dir = TempDir("tool");
    // Status 2 stands for a wrong command line, 1 for a check that ran but left a level undecided,
    // and 0 for success. The usage text comes in both of the first two cases, but it is a success
    // just when asked for.
    const struct {
        std::string args;
        int status;
        const char* expect;
    } cases[] = {
        {"", 2, "  generate "},
        {"--help", 0, "  generate "},
        {"check --bogus", 2, "unknown argument \"--bogus\""},
        {"check --max-states", 2, "--max-states needs a value"},
        {"check --max-states=x", 2, "--max-states needs a whole number > 0, got \"x\""},
        {"check --max-states 10", 1, "Level74.json: undecided: gave up after"},
        {"generate --out " + (dir / "Candidate.json").string() +
             " --tries 2 --width 3 --height 3 --segments 2",
         0, "Candidate.json: 3x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Starts at a value that no case expects, so a status that was never set cannot pass for a
        // result.
        int status = -1;
        // The command changes to the temporary folder first, so templates looked up relative to
        // the working folder would not be found. Both output streams are joined because the cases
        // expect usage text, errors and results alike.
        const std::string out =
            RunCommand("cd " + dir.string() + " && " + tool.string() + " " + c.args + " 2>&1", status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
    }
    fs::remove_all(dir);
}

// Scenes and levels come from the asset root, wherever the process starts; a
// start that cannot load them fails with the reason, naming the folder.
TEST(HeadlessGame, StartsFromAnyWorkingFolder) {
    const fs::path game = BuildApp("stackway");
    if (!fs::exists(game)) GTEST_SKIP() << "build stackway first";
    const fs::path dir = TempDir("cwd");
    fs::create_directories(dir / "assets");  // a decoy: not an asset root
    // The second case names no asset folder while the working folder holds the empty decoy, so it
    // passes just when the search does not settle for that one. The third names the decoy outright
    // and has to fail with the reason.
    const struct {
        const char* name;
        std::string assets;
        int status;
        const char* expect;
    } cases[] = {
        {"--assets DIR", " --assets " STACKWAY_ASSETS_DIR, 0,
         "\"type\":\"spawn\",\"level\":2,\"template\":2"},
        {"found beside the executable", "", 0, "\"type\":\"spawn\",\"level\":2,\"template\":2"},
        {"a folder that is not the game's", " --assets " + (dir / "assets").string(), 2,
         "has no Scenes/BuildSettings.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        // At 60 frames a second, 120 frames are two virtual seconds, enough to get past the logo
        // to the spawn. The cases share one data folder, and the level flag makes level 2 the
        // expected spawn in both that start.
        const std::string out =
            RunCommand("cd " + dir.string() + " && " + game.string() + " --headless" + c.assets + " --data " +
                           (dir / "data").string() + " --level 2 --frames 120 --trace - 2>&1",
                       status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
    }
    fs::remove_all(dir);
}
