// The screens played by scripts through the real executable, checked from the
// trace and the stored preferences: next pays 50 coins and leads to the next
// level, five wins open the gift, the sixth next opens the rate prompt, and a
// lost level is skipped for a watched video.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "tests/platform/headless/run_app.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using run_app::BuildApp;
using run_app::RunCommand;

class ScreensScript : public ::testing::Test {
protected:
    void SetUp() override {
        game = BuildApp("stackway");
        tool = BuildApp("stackway-levels");
        if (!fs::exists(game) || !fs::exists(tool)) GTEST_SKIP() << "build stackway and stackway-levels first";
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
        const std::string out =
            RunCommand(tool.string() + " solve " STACKWAY_ASSETS_DIR "/Levels/Level" + std::to_string(level) + ".json", status);
        EXPECT_EQ(status, 0) << out;
        std::istringstream first(out.substr(0, out.find('\n')));
        std::string lines;
        for (std::string m; first >> m;)
            lines += std::string("swipe ") + (m == "U" ? "up" : m == "D" ? "down" : m == "L" ? "left" : "right") +
                     "\nwait 1.2\n";  // longer than any slide
        return lines;
    }

    // Runs the game on `script`; the trace's records, and the stored preferences afterwards.
    std::vector<json> Play(const std::string& script, const std::string& ads, const fs::path& assets = STACKWAY_ASSETS_DIR) {
        std::ofstream(dir / "s.txt") << script;
        int status = 0;
        const std::string out = RunCommand(game.string() + " --headless --seed 5 --assets " + assets.string() + " --data " +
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
    json Prefs() { return json::parse(std::ifstream(dir / "data" / "prefs.json"), nullptr, false); }

    static std::vector<json> Find(const std::vector<json>& records, const std::string& type, const std::string& key,
                                  const json& value) {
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

    fs::path game, tool, dir;
};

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
    const auto starts = Find(trace, "event", "name", "StartNewLevel");
    ASSERT_EQ(starts.size(), 7u);
    for (size_t i = 0; i < taps.size(); ++i) {
        const double tap = taps[i]["t"];
        EXPECT_NEAR(coins[i] - tap, 0.5, 0.02) << "payment " << i;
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
    auto level = json::parse(std::ifstream(dir / "assets/Levels/Level0.json"));
    for (json& c : level["components"])
        if (c["type"] == "LevelData") c["startStack"] = 1;
    std::ofstream(dir / "assets/Levels/Level0.json") << level.dump();

    const auto trace = Play("wait 1.5\nswipe up\nwait 2.5\ntap ResultPanel.buttonSkipLv\nwait 0.1\nad watch\nwait 2\n",
                            "fill=1,latency=0.2,fail=0,video=1,inter=1", dir / "assets");
    const auto results = Find(trace, "event", "name", "ShowResult");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["isWin"], false);
    const auto starts = Find(trace, "event", "name", "StartNewLevel");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["levelStart"], 1);
    const auto hides = Find(Find(trace, "panel", "name", "ResultPanel"), "panel", "action", "hide");
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_NEAR(starts[1]["t"].get<double>(), hides[0]["t"].get<double>(), 1e-6);  // no interstitial after a skip
    EXPECT_TRUE(Find(trace, "pref", "key", "Coin").empty());
    const json prefs = Prefs();
    EXPECT_EQ(prefs["levelUnlock"]["i"], 1);
}

}  // namespace
