// The real executable, headless: the dead-end notice of level 10 raised within
// a second of the move that makes it, never before; and levels won by
// following the hint button alone, the first hint paid by a video.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/io/json.h"
#include "game/gameplay/rules/board_search.h"
#include "tests/platform/headless/run_app.h"
#include "tools/level_file.h"
#include "tools/solver.h"

namespace fs = std::filesystem;
using sw::rules::BoardState;
using sw::rules::Direction;
using Kind = sw::rules::SearchAnswer::Kind;

namespace {

using run_app::BuildApp;
using run_app::RunCommand;
using run_app::TempDir;

// Gives the opening board of a shipped level in the form the rules code plays on, read through the
// level tool's own loader. A failed read is recorded by EXPECT, since a function that returns a
// value cannot use ASSERT, and the code then goes on with the level as it stands.
BoardState SpawnLevel(int n) {
    sw::tools::TemplateCache templates(STACKWAY_ASSETS_DIR);
    sw::tools::LevelFile level;
    std::string error;
    EXPECT_TRUE(sw::tools::ReadLevelFile(
        std::string(STACKWAY_ASSETS_DIR) + "/Levels/Level" + std::to_string(n) + ".json", templates, level,
        error))
        << error;
    return level.Spawn();
}

// The cast goes by number, so both enums have to keep their directions in the same order. The
// words serve as script input and are compared with the moves in the trace.
const char* Name(Direction d) {
    return sw::SwipeName(static_cast<sw::SwipeDirection>(d));
}

// Lines that are not JSON are left out, which lets a caller pass output with log lines mixed into
// the trace.
std::vector<sw::Json> Records(const std::string& trace) {
    std::vector<sw::Json> out;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        auto rec = sw::Json::parse(line, nullptr, false);
        if (!rec.is_discarded()) out.push_back(rec);
    }
    return out;
}

// A line of play on `level` through winnable boards only, whose last move
// leaves cubes and moves but no win: random swipes, one seed after another.
std::vector<Direction> LosingLineNotYetLost(int level) {
    const BoardState start = SpawnLevel(level);
    for (unsigned seed = 1; seed < 200; ++seed) {
        // The standard fixes the output of mt19937, and taking the remainder by hand avoids the
        // distributions, whose results differ between libraries. A seed therefore gives the same
        // swipes everywhere.
        std::mt19937 rng(seed);
        BoardState b = start;
        b.IndexTiles();
        std::vector<Direction> line;
        // Counts swipes tried, not moves kept: one that moves nothing uses up a turn without
        // making the line longer.
        for (int m = 0; m < 40; ++m) {
            BoardState next = b;
            const Direction d = sw::rules::kDirections[rng() % 4];
            sw::rules::PlayMove(next, d);
            // The swipe was played on a copy, so one that ends the game or moves nothing is
            // dropped by leaving b as it was.
            if (next.isFinish || next.listSteps.empty()) continue;
            line.push_back(d);
            b = next;
            const Kind k = sw::rules::BoardSearch::Ask(b, 1'000'000).kind;
            // The loop goes on just after a Win answer, so the move that reaches this point is the
            // one that lost the level. A dead end with no cubes left, or a search that gives no
            // verdict within its limit, gives up the seed instead.
            if (k == Kind::DeadEnd && b.stack > 0) return line;
            if (k != Kind::Win) break;
        }
    }
    return {};
}

}  // namespace

// The losing line is found in this process with the rules code and then played by the real game,
// whose notice must come after the line's last move and within a second of it.
TEST(HintGame, LevelTenTellsItsDeadEndWithinASecondOfTheMoveAndNotBefore) {
    const fs::path game = BuildApp("stackway");
    if (!fs::exists(game)) GTEST_SKIP() << "build stackway first";
    const std::vector<Direction> line = LosingLineNotYetLost(10);
    ASSERT_FALSE(line.empty()) << "no losing line on level 10";

    const fs::path dir = TempDir("hint_deadend");
    {
        std::ofstream script(dir / "line.txt");
        script << "wait 1.5\n";
        for (Direction d : line) script << "swipe " << Name(d) << "\nwait 1.2\n";
        // The first wait gives the notice its full second. The tap on the hint button then checks
        // that a lost board yields no hint and no write of the coin balance.
        script << "wait 1\ntap IngamePanel.buttonHint\nwait 1\n";
    }
    int status = 0;
    const std::string trace =
        RunCommand(game.string() + " --headless --assets " STACKWAY_ASSETS_DIR " --data " +
                       (dir / "data").string() + " --level 10 --seed 2 --ads off --script " +
                       (dir / "line.txt").string() + " --trace - 2>/dev/null",
                   status);
    ASSERT_EQ(status, 0) << trace;
    int moves = 0, deadEnds = 0, hints = 0, coinWrites = 0;
    double lastMove = -1, deadEndAt = -1;
    for (const auto& r : Records(trace)) {
        if (r["type"] == "move") {
            ++moves;
            lastMove = r["t"].get<double>();
        }
        if (r["type"] == "dead_end") {
            ++deadEnds;
            deadEndAt = r["t"].get<double>();
            // Checked while reading, because the trace is in order: a notice raised after move 5
            // of 8 would find moves at 5 here, though the totals at the end would look right.
            EXPECT_EQ(moves, static_cast<int>(line.size())) << "a dead end told before the board was one";
        }
        if (r["type"] == "hint") ++hints;
        if (r["type"] == "pref" && r["key"] == "Coin") ++coinWrites;
    }
    EXPECT_EQ(moves, static_cast<int>(line.size()));
    ASSERT_EQ(deadEnds, 1);
    EXPECT_GE(deadEndAt, lastMove);
    EXPECT_LE(deadEndAt - lastMove, 1.0);
    EXPECT_EQ(hints, 0) << "a dead end has no hint";
    EXPECT_EQ(coinWrites, 0) << "nor charges for one";
    fs::remove_all(dir);
}

// The solver gives the expected win and the game's autoplay follows its own hints; the two have to
// agree on the first move and on the length.
TEST(HintGame, FollowingTheHintsAloneWinsLevelsFromFirstToLast) {
    const fs::path game = BuildApp("stackway");
    if (!fs::exists(game)) GTEST_SKIP() << "build stackway first";
    for (int level : {0, 40, 74}) {
        const sw::tools::SolveResult solve = sw::tools::Solve(SpawnLevel(level));
        ASSERT_EQ(solve.status, sw::tools::SolveResult::Status::Solved);
        const fs::path dir = TempDir("hint_win" + std::to_string(level));
        int status = 0;
        // With fill 1, latency 0 and fail 0, chance and delay play no part in the video that pays
        // for the hints. The log is joined to the trace so that a failed run can show it; Records
        // drops those lines again.
        const std::string trace =
            RunCommand(game.string() + " --headless --assets " STACKWAY_ASSETS_DIR " --data " +
                           (dir / "data").string() + " --level " + std::to_string(level) +
                           " --seed 4 --ads fill=1,latency=0,fail=0 --autoplay 1 --hints --trace - 2>&1",
                       status);
        // A full trace would bury the report, so the message keeps its last 3000 characters, where
        // the run stopped.
        ASSERT_EQ(status, 0) << "level " << level << ":\n"
                             << trace.substr(trace.size() > 3000 ? trace.size() - 3000 : 0);
        std::vector<std::string> hinted, swiped;
        int videos = 0, wins = 0;
        for (const auto& r : Records(trace)) {
            if (r["type"] == "hint") hinted.push_back(r["move"].get<std::string>());
            if (r["type"] == "move") swiped.push_back(r["dir"].get<std::string>());
            if (r["type"] == "ad" && r["what"] == "ShowRewardedVideo") ++videos;
            // The comparison binds before the addition, so a lost result adds 0 and a won one adds
            // 1.
            if (r["type"] == "event" && r["name"] == "ShowResult") wins += r["isWin"] == true;
        }
        EXPECT_EQ(wins, 1) << "level " << level;
        ASSERT_FALSE(hinted.empty()) << "level " << level;
        // More than one shortest win may exist, so this also holds the hint search to the solver's
        // choice of first move.
        EXPECT_EQ(hinted.front(), Name(solve.solution.front())) << "level " << level;
        // Comparing the lists in order catches a swipe made without a hint as well as a hint that
        // was not followed.
        EXPECT_EQ(hinted, swiped) << "level " << level << ": every move was the hint's";
        EXPECT_EQ(hinted.size(), solve.solution.size()) << "level " << level << ": a shortest win";
        EXPECT_EQ(videos, 1) << "level " << level << ": one video pays for the level's hints";
        fs::remove_all(dir);
    }
}
