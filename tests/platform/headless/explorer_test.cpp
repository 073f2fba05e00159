// The random explorer: fixed seeds play without a finding (STACKWAY_EXPLORE_LONG=1:
// an hour of virtual time), each invariant catches the break it is there for, and
// the script of a run replays it to the same trace.
#include "platform/headless/explorer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/player_data.h"
#include "game/ui/hud_system.h"
#include "game/ui/ingame_panel.h"
#include "platform/headless/headless_game.h"
#include "tests/engine/figures.h"

namespace fs = std::filesystem;

namespace sw::headless {
namespace {

HeadlessOptions Options(uint64_t seed, double minutes) {
    HeadlessOptions o;
    o.start.assets = STACKWAY_ASSETS_DIR;
    o.start.ads = "fill=0.7,fail=0.2";
    o.start.seed = seed;
    o.explore = minutes;
    return o;
}

std::string Describe(const ExploreResult& r) {
    return r.finding + " at frame " + std::to_string(r.frame) + "\n" + r.script;
}

class ExplorerSeeds : public ::testing::TestWithParam<uint64_t> {};

TEST_P(ExplorerSeeds, PlayWithoutAFinding) {
    const bool longRun = sw::testing::LongRun("STACKWAY_EXPLORE_LONG");
    Log::SetStderr(false);
    std::ostringstream err;
    const ExploreResult r = Explore(Options(GetParam(), longRun ? 10 : 1), "", err);
    Log::SetStderr(true);
    ASSERT_GT(r.figures.frames, 0) << r.finding;
    EXPECT_FALSE(r.found) << Describe(r);
    const ExploreFigures& f = r.figures;
    sw::testing::ReportFigures("explorer seed " + std::to_string(GetParam()) + ": " +
                               std::to_string(f.frames) + " frames, " + std::to_string(f.taps) + " taps, " +
                               std::to_string(f.restarts) + " restarts, " + std::to_string(f.ledger) +
                               " ledger entries, " + (r.found ? "1 finding" : "0 findings"));
}

// Six seeds: six virtual minutes by default, an hour in the long run.
INSTANTIATE_TEST_SUITE_P(Fixed, ExplorerSeeds, ::testing::Values(1, 2, 3, 5, 6, 8));

// Findings made while a panel that hid itself stayed on the panel stack, so that
// Escape hid the in-game panel (seed 4) or reopened a finished result panel over
// the shop (seed 7).
TEST(ExplorerFindings, BackOnlyClosesThePanelOnTop) {
    for (uint64_t seed : {4, 7}) {
        std::ostringstream err;
        const ExploreResult r = Explore(Options(seed, 1), "", err);
        EXPECT_FALSE(r.found) << "seed " << seed << ": " << Describe(r);
    }
}

template <class T>
T* Find() {
    return Engine::Current().FindObjectOfType<T>();
}

struct Break {
    const char* name;
    std::function<void()> act;  // once, on the first playable frame after 5 virtual s
    const char* finding;
    bool everyFrame = false;  // keep breaking it from then on
};

class InvariantBreaks : public ::testing::TestWithParam<Break> {};

TEST_P(InvariantBreaks, AreFoundInTheFrameTheyHappen) {
    const Break& b = GetParam();
    bool armed = false, acted = false;
    Log::SetStderr(false);
    std::ostringstream err;
    const ExploreResult r = Explore(Options(2, 1), "", err, [&](double t) {
        if (!armed) {
            auto* gm = Find<GameManager>();
            armed = t >= 5 && gm && !gm->IsFinish();
        }
        if (!armed || (acted && !b.everyFrame)) return;
        b.act();
        acted = true;
    });
    Log::SetStderr(true);
    ASSERT_TRUE(r.found) << "nothing found; the run's script:\n" << r.script;
    EXPECT_NE(r.finding.find(b.finding), std::string::npos) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(
    Each, InvariantBreaks,
    ::testing::Values(
        Break{"CoinsFromNowhere", [] { PlayerData::AddCoin(7); }, "the balance went up by 7 with no reward"},
        Break{"ItemForNothing", [] { PlayerData::BuySkin(2); }, "skin 2 is owned with no purchase"},
        // The ledger follows the store, so a quiet write of the balance is coins from nowhere too.
        Break{"BalanceBehindTheLedger", [] { PreferenceStore::SetInt(PlayerData::coin, 99); },
              "the balance went up by 99 with no reward"},
        Break{"ErrorLogged", [] { Log::Error("the board fell over"); },
              "an error was logged: the board fell over"},
        Break{"GiftWithoutAFullBar", [] { Find<HUDSystem>()->ShowGift(); },
              "a gift panel was shown with no full gift bar"},
        Break{"InGamePanelGone",
              [] {
                  if (auto* panel = Find<IngamePanel>()) panel->gameObject()->SetActive(false);
              },
              "the in-game panel is not shown", true},
        Break{"NothingToPress",
              [] {
                  if (auto* hud = Find<HUDSystem>()) hud->gameObject()->SetActive(false);
                  if (auto* gm = Find<GameManager>()) gm->gameObject()->SetActive(false);
              },
              "stuck: nothing to press", true}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> Lines(const fs::path& file, int64_t lastFrame) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) {
        const size_t f = l.find("\"f\":");
        if (l.find("\"type\":\"end\"") != std::string::npos || f == std::string::npos) continue;
        if (std::stoll(l.substr(f + 4)) <= lastFrame) out.push_back(l);
    }
    return out;
}

// Replays run in the process that explored, after runs that ended turned to
// landscape: a run must lay out as in a new process whatever ran before it.
TEST(ExplorerReplay, ARunAfterALandscapeOneTapsAsInANewProcess) {
    const fs::path dir = fs::temp_directory_path() / ("stackway_after_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "turn.txt") << "wait 1\nresize 1280 720\nwait 1\n";
    std::ofstream(dir / "tap.txt") << "wait 1\ntap 274 256\nwait 1\n";
    std::ostringstream err;
    const auto run = [&](const char* script, const char* trace) {
        fs::remove_all(dir / "data");
        const int code =
            HeadlessMain({"--headless", "--assets", STACKWAY_ASSETS_DIR, "--data", (dir / "data").string(),
                          "--script", (dir / script).string(), "--trace", (dir / trace).string()},
                         err, err);
        EXPECT_EQ(code, 0) << err.str();
        return Lines(dir / trace, 1 << 30);
    };
    Log::SetStderr(false);
    const std::vector<std::string> first = run("tap.txt", "first.jsonl");
    run("turn.txt", "turned.jsonl");
    const std::vector<std::string> after = run("tap.txt", "after.jsonl");
    Log::SetStderr(true);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(after, first);
    fs::remove_all(dir);
}

TEST(ExplorerReplay, TheScriptReplaysTheRunToTheSameTrace) {
    const fs::path dir = fs::temp_directory_path() / ("stackway_explorer_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    HeadlessOptions o = Options(3, 1);
    o.start.trace = (dir / "explored.jsonl").string();
    Log::SetStderr(false);
    std::ostringstream err;
    const ExploreResult r = Explore(o, "", err);
    ASSERT_GT(r.figures.restarts, 0) << "pick a seed that restarts within the minute";
    ASSERT_GT(r.figures.resizes, 0);
    std::ofstream(dir / "replay.txt") << r.script;

    const int code =
        HeadlessMain({"--headless", "--assets", STACKWAY_ASSETS_DIR, "--ads", "fill=0.7,fail=0.2", "--seed",
                      "3", "--data", (dir / "data").string(), "--script", (dir / "replay.txt").string(),
                      "--trace", (dir / "replayed.jsonl").string()},
                     err, err);
    Log::SetStderr(true);
    ASSERT_EQ(code, 0) << err.str();
    const std::vector<std::string> explored = Lines(dir / "explored.jsonl", r.figures.frames);
    EXPECT_EQ(Lines(dir / "replayed.jsonl", r.figures.frames), explored);
    EXPECT_GT(explored.size(), 100u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw::headless
