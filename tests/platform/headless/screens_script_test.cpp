// The screens played by scripts through the real executable, checked from the
// trace and the stored preferences: next pays 50 coins and leads to the next
// level, five wins open the gift, the sixth next opens the rate prompt, a
// lost level is skipped for a watched video, and Escape only ever closes the
// panel in front.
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
#include "tests/platform/headless/run_app.h"

namespace fs = std::filesystem;
using json = sw::Json;

namespace {

using run_app::BuildApp;
using run_app::RunCommand;

class ScreensScript : public ::testing::Test {
protected:
    void SetUp() override {
        game = BuildApp("stackway");
        tool = BuildApp("stackway-levels");
        if (!fs::exists(game) || !fs::exists(tool))
            GTEST_SKIP() << "build stackway and stackway-levels first";
        dir = fs::temp_directory_path() / ("stackway_screens_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    // The script lines that win a shipped level, from the level tool's shortest solution.
    std::string Solution(int level) {
        int status = 0;
        const std::string out = RunCommand(
            tool.string() + " solve " STACKWAY_ASSETS_DIR "/Levels/Level" + std::to_string(level) + ".json",
            status);
        EXPECT_EQ(status, 0) << out;
        std::istringstream first(out.substr(0, out.find('\n')));
        std::string lines;
        for (std::string m; first >> m;)
            lines += std::string("swipe ") +
                     (m == "U"   ? "up"
                      : m == "D" ? "down"
                      : m == "L" ? "left"
                                 : "right") +
                     "\nwait 1.2\n";  // longer than any slide
        return lines;
    }

    // Runs the game on `script`; the trace's records, and the stored preferences afterwards.
    std::vector<json> Play(const std::string& script, const std::string& ads,
                           const fs::path& assets = STACKWAY_ASSETS_DIR) {
        std::ofstream(dir / "s.txt") << script;
        int status = 0;
        const std::string out =
            RunCommand(game.string() + " --headless --seed 5 --assets " + assets.string() + " --data " +
                           (dir / "data").string() + " --level 0 --ads " + ads + " --script " +
                           (dir / "s.txt").string() + " --trace - 2>/dev/null",
                       status);
        EXPECT_EQ(status, 0) << out;
        std::vector<json> records;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            auto rec = json::parse(line, nullptr, false);
            if (!rec.is_discarded()) records.push_back(rec);
        }
        return records;
    }
    json Prefs() { return json::parse(sw::ReadText((dir / "data" / "prefs.json").string())); }

    static std::vector<json> Find(const std::vector<json>& records, const std::string& type,
                                  const std::string& key, const json& value) {
        std::vector<json> out;
        for (const json& r : records)
            if (r.value("type", "") == type && r.contains(key) && r[key] == value) out.push_back(r);
        return out;
    }
    static std::vector<double> Times(const std::vector<json>& records) {
        std::vector<double> t;
        for (const json& r : records) t.push_back(r["t"].get<double>());
        return t;
    }

    // Records from time `t` on.
    static std::vector<json> Since(const std::vector<json>& records, double t) {
        std::vector<json> out;
        for (const json& r : records)
            if (r.value("t", 0.0) >= t) out.push_back(r);
        return out;
    }
    static double KeyTime(const std::vector<json>& records, const std::string& key) {
        for (const json& r : records)
            if (r.value("type", "") == "input" && r.value("kind", "") == "key" && r.value("arg", "") == key)
                return r["t"].get<double>();
        ADD_FAILURE() << "no key " << key;
        return 1e9;
    }
    // What `look` said of the widget.
    static json Look(const std::vector<json>& records, const std::string& widget) {
        const auto looks = Find(records, "widget", "arg", widget);
        return looks.empty() ? json() : looks.back();
    }
    // The solution by arrow keys instead of swipes.
    std::string KeySolution(int level) {
        std::string lines = Solution(level);
        for (size_t at; (at = lines.find("swipe ")) != std::string::npos;) lines.replace(at, 6, "key ");
        return lines;
    }
    // Wins `level` and leaves the result panel through `way` (a button of it).
    std::string Win(int level, const std::string& way = "buttonNext") {
        return Solution(level) + "wait 2.2\ntap ResultPanel." + way + "\nwait 3\n";
    }

    fs::path game, tool, dir;
};

// Videos ready at once and played out in a second; no interstitial in the way.
constexpr const char* kVideos = "fill=1,latency=0.2,fail=0,video=1,pacing=0,grace=3600";

TEST_F(ScreensScript, SixWinsPayFiftyEachOpenTheGiftAtTheFifthAndTheRatePromptAtTheSixthNext) {
    std::string script = "wait 1.5\n";
    for (int level = 0; level < 6; ++level) {
        script += Solution(level) + "wait 2.2\n";  // the result, and its next button a second later
        if (level == 4) script += "wait 1.2\ntap GiftPanel.buttonLoseIt\nwait 0.2\n";
        script += "tap ResultPanel.buttonNext\nwait 2\n";
    }
    const auto trace = Play(script, "off");

    const auto taps = Find(trace, "tap", "arg", "ResultPanel.buttonNext");
    ASSERT_EQ(taps.size(), 6u);
    for (const json& t : taps) EXPECT_EQ(t["pressed"], true) << t.dump();
    const auto coins = Times(Find(trace, "pref", "key", "Coin"));
    ASSERT_EQ(coins.size(), 6u);
    const auto shown = Times(Find(trace, "event", "name", "CoinChange"));
    ASSERT_EQ(shown.size(), 6u);
    const auto starts = Find(trace, "event", "name", "StartNewLevel");
    ASSERT_EQ(starts.size(), 7u);
    for (size_t i = 0; i < taps.size(); ++i) {
        const double tap = taps[i]["t"].get<double>();
        EXPECT_NEAR(coins[i] - tap, 0.0, 0.02) << "payment " << i << " not stored at the tap";
        EXPECT_NEAR(shown[i] - tap, 0.5, 0.02) << "payment " << i << " shown";
        EXPECT_EQ(starts[i + 1]["levelStart"], i + 1);
        EXPECT_NEAR(starts[i + 1]["t"].get<double>() - tap, 1.5, 0.02) << "level " << i + 1;
    }
    // The gift after the fifth win only, and given up; the rate prompt at the sixth next only.
    const auto gifts = Find(trace, "panel", "name", "GiftPanel");
    ASSERT_FALSE(gifts.empty());
    EXPECT_EQ(Find(gifts, "panel", "action", "show").size(), 1u);
    const auto results = Find(trace, "event", "name", "ShowResult");
    ASSERT_EQ(results.size(), 6u);
    EXPECT_GT(gifts.front()["t"].get<double>(), results[4]["t"].get<double>());
    EXPECT_LT(gifts.front()["t"].get<double>(), results[5]["t"].get<double>());
    const auto rate = Find(Find(trace, "panel", "name", "RateUI"), "panel", "action", "show");
    ASSERT_EQ(rate.size(), 1u);
    EXPECT_NEAR(rate[0]["t"].get<double>() - taps[5]["t"].get<double>(), 1.5, 0.02);

    const json prefs = Prefs();
    ASSERT_FALSE(prefs.is_discarded());
    EXPECT_EQ(prefs["Coin"]["i"], 300);
    EXPECT_EQ(prefs["levelUnlock"]["i"], 6);
    EXPECT_NEAR(prefs["percentGift"]["f"].get<double>(), 0.2, 1e-6);  // reset at the gift, one win since
}

TEST_F(ScreensScript, ALostLevelIsSkippedForAWatchedVideo) {
    // The shipped assets with level 0 given a single cube: the swipe up loses.
    fs::copy(STACKWAY_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
    auto level = json::parse(sw::ReadText((dir / "assets/Levels/Level0.json").string()));
    for (json& c : level["components"])
        if (c["type"] == "LevelData") c["startStack"] = 1;
    std::ofstream(dir / "assets/Levels/Level0.json") << level.dump();

    const auto trace =
        Play("wait 1.5\nswipe up\nwait 2.5\ntap ResultPanel.buttonSkipLv\nwait 0.1\nad watch\nwait 2\n",
             "fill=1,latency=0.2,fail=0,video=1,inter=1", dir / "assets");
    const auto results = Find(trace, "event", "name", "ShowResult");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["isWin"], false);
    const auto starts = Find(trace, "event", "name", "StartNewLevel");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["levelStart"], 1);
    const auto hides = Find(Find(trace, "panel", "name", "ResultPanel"), "panel", "action", "hide");
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_NEAR(starts[1]["t"].get<double>(), hides[0]["t"].get<double>(),
                1e-6);  // no interstitial after a skip
    EXPECT_TRUE(Find(trace, "pref", "key", "Coin").empty());
    const json prefs = Prefs();
    EXPECT_EQ(prefs["levelUnlock"]["i"], 1);
}

}  // namespace

namespace {

TEST_F(ScreensScript, EscapeOnThePlainBoardLeavesTheHudAlone) {
    const auto trace = Play("wait 1.5\nkey escape\nwait 0.5\nlook IngamePanel.buttonReplay\n", "off");
    EXPECT_TRUE(Find(Find(trace, "panel", "name", "IngamePanel"), "panel", "action", "hide").empty());
    EXPECT_EQ(Look(trace, "IngamePanel.buttonReplay").value("visible", false), true);
}

TEST_F(ScreensScript, EscapeOnTheRatePromptAfterAVideoWinShowsTheBoardNotAStaleResult) {
    const auto trace = Play("wait 1.5\n" + Win(0) + Win(1, "buttonX5") + "wait 1\nkey escape\nwait 1\n" +
                                "look IngamePanel.buttonReplay\n",
                            kVideos);
    const auto rate = Find(trace, "panel", "name", "RateUI");
    ASSERT_EQ(Find(rate, "panel", "action", "show").size(), 1u);
    const auto after = Since(trace, KeyTime(trace, "escape"));
    EXPECT_EQ(Find(Find(after, "panel", "name", "RateUI"), "panel", "action", "hide").size(), 1u);
    EXPECT_TRUE(Find(after, "panel", "action", "show").size() <= 1u);
    EXPECT_TRUE(Find(Find(after, "panel", "name", "ResultPanel"), "panel", "action", "show").empty());
    EXPECT_EQ(Look(trace, "IngamePanel.buttonReplay").value("topmost", false), true);
    EXPECT_EQ(Prefs()["Coin"]["i"], 300);  // 50 and 250, once each
}

TEST_F(ScreensScript, EscapeInTheShopAfterAGiftNeverOpensAnotherGift) {
    for (const char* way : {"buttonLoseIt", "buttonClaim"}) {
        SCOPED_TRACE(way);
        fs::remove_all(dir / "data");
        std::string script = "wait 1.5\n";
        for (int level = 0; level < 4; ++level) script += Win(level);
        script +=
            Solution(4) + "wait 3.4\ntap GiftPanel." + way + "\nwait 3\ntap ResultPanel.buttonNext\nwait 3\n";
        script += "tap IngamePanel.buttonShop\nwait 1\nkey escape\nwait 1\nkey escape\nwait 1\n";
        const auto trace = Play(script, kVideos);
        const auto gifts = Find(trace, "panel", "name", "GiftPanel");
        ASSERT_EQ(Find(gifts, "panel", "action", "show").size(), 1u);
        const auto after = Since(trace, KeyTime(trace, "escape"));
        EXPECT_TRUE(Find(Find(after, "panel", "name", "GiftPanel"), "panel", "action", "show").empty());
        EXPECT_EQ(Find(Find(after, "panel", "name", "ShopPanel"), "panel", "action", "hide").size(), 1u);
        EXPECT_TRUE(Find(Find(after, "panel", "name", "IngamePanel"), "panel", "action", "hide").empty());
        EXPECT_TRUE(Find(after, "pref", "key", "PD").empty()) << "nothing granted after the gift";
    }
}

}  // namespace

namespace {

// Keys alone, as a keyboard or a gamepad (the backends turn its d-pad, A and B
// into arrows, Enter and Escape) plays: Enter takes each panel's main way on,
// arrows move the focus in a panel, Tab reaches the board's buttons.
TEST_F(ScreensScript, KeysAlonePlayLevelsZeroToFiveThroughEveryPanelAndTheShop) {
    std::string script = "wait 1.5\n";
    for (int level = 0; level < 6; ++level) {
        script += KeySolution(level) + "wait 2.2\n";
        if (level == 4)
            script += "wait 1.2\nkey down\nwait 0.1\nkey down\nwait 0.1\nkey enter\nwait 0.5\n";  // the gift:
                                                                                                  // given up
        script += "key enter\nwait 2\n";                                                          // next
        if (level == 5) script += "key enter\nwait 0.5\n";  // the rate prompt: maybe later
    }
    // The shop from the board: the ring, still shown, starts on Replay; Tab twice reaches the shop.
    script += "key tab\nwait 0.1\nkey tab\nwait 0.1\n";  // keys of one frame count once
    const auto trace =
        Play(script + "key enter\nwait 0.5\nkey escape\nwait 0.5\nlook IngamePanel.buttonReplay\n", "off");

    EXPECT_EQ(Prefs()["levelUnlock"]["i"], 6);
    EXPECT_EQ(Prefs()["Coin"]["i"], 300);
    for (const char* panel : {"GiftPanel", "RateUI", "ShopPanel"}) {
        const auto records = Find(trace, "panel", "name", panel);
        EXPECT_EQ(Find(records, "panel", "action", "show").size(), 1u) << panel;
        EXPECT_EQ(Find(records, "panel", "action", "hide").size(), 1u) << panel;
    }
    EXPECT_EQ(Look(trace, "IngamePanel.buttonReplay").value("topmost", false), true);
}

TEST_F(ScreensScript, RAndMActOnTheBoardOnly) {
    const auto trace =
        Play("wait 1.5\nkey m\nwait 0.2\nkey r\nwait 1\nswipe up\nwait 2.2\nkey r\nkey m\nwait 0.5\n", "off");
    const auto sound = Find(trace, "pref", "key", "isSound");
    ASSERT_EQ(sound.size(), 2u);  // the panel's first showing, then M
    EXPECT_NE(sound[0]["value"], sound[1]["value"]);
    EXPECT_EQ(Find(trace, "event", "name", "StartNewLevel").size(), 2u) << "R once, on the board";
    EXPECT_EQ(Find(Find(trace, "panel", "name", "ResultPanel"), "panel", "action", "hide").size(), 0u);
}

}  // namespace
