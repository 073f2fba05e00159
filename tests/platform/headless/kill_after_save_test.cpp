// Kill after every save: one scripted session (two purchases, a video unlock, a
// gift claimed by video, a plain win, an x5 win, a skipped loss, and a quit on
// the result panel) is run once per save, killed with SIGKILL right after that
// save reached the disk, and restarted. After each restart the store must be
// the state after some whole number of the session's actions (the ledger
// below): nothing lost, nothing paid twice, no action half applied.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/io/read_file.h"
#include "platform/headless/headless_game.h"
#include "tests/engine/figures.h"

namespace fs = std::filesystem;
using json = sw::Json;

namespace {
int killAfterSave = 0;  // armed in the session's process only
int prefsSaves = 0;
}  // namespace

// Every atomic save ends in a rename over the store: the game dies right after the chosen one.
extern "C" int rename(const char* from, const char* to) noexcept {
    const int rc = ::renameat(AT_FDCWD, from, AT_FDCWD, to);
    const size_t n = std::strlen(to);
    if (rc == 0 && killAfterSave > 0 && n >= 11 && std::strcmp(to + n - 11, "/prefs.json") == 0 &&
        ++prefsSaves == killAfterSave)
        ::raise(SIGKILL);
    return rc;
}

namespace {

struct State {
    int coin = 0, level = 0, skin = 0, trail = 0;
    float gift = 0;
    std::set<int> skins, trails;
    bool operator==(const State& o) const {
        return coin == o.coin && level == o.level && skin == o.skin && trail == o.trail &&
               std::fabs(gift - o.gift) < 1e-4f && skins == o.skins && trails == o.trails;
    }
};

std::string Show(const State& s) {
    std::ostringstream o;
    o << "coin " << s.coin << ", level " << s.level << ", gift " << s.gift << ", skins";
    for (int i : s.skins) o << ' ' << i;
    o << " (wearing " << s.skin << "), trails";
    for (int i : s.trails) o << ' ' << i;
    o << " (" << s.trail << ")";
    return o.str();
}

class KillAfterSave : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("stackway_killsave_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(STACKWAY_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
        // Level 2 with a single cube: its first swipe loses, and the loss is skipped for a video.
        auto level = json::parse(sw::ReadText((dir / "assets/Levels/Level2.json").string()));
        for (json& c : level["components"])
            if (c["type"] == "LevelData") c["startStack"] = 1;
        std::ofstream(dir / "assets/Levels/Level2.json") << level.dump();
        std::ofstream(dir / "session.txt") << kSession;
        std::ofstream(dir / "restart.txt") << "wait 0.5\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game in a child process on `script`; the session's one is killed after save `killAt` (0:
    // never). True when it ran to its end, false when it was killed.
    bool Run(const char* script, int killAt) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            killAfterSave = killAt;
            sw::Log::SetStderr(false);
            std::ostringstream out, err;
            const int rc = sw::headless::HeadlessMain(
                {"--headless", "--seed", "5", "--assets", (dir / "assets").string(), "--data",
                 (dir / "data").string(), "--ads", "fill=1,latency=0.2,fail=0,video=1,inter=1", "--script",
                 (dir / script).string()},
                out, err);
            ::_exit(rc == 0 ? 0 : 10 + rc);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return false;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << script << " ended with status " << status;
        return true;
    }

    void FreshStore() {
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data/prefs.json") << R"({"Coin": {"i": 2000}, "percentGift": {"f": 0.8}})";
    }

    State Stored() {
        const json p = json::parse(sw::ReadText((dir / "data/prefs.json").string()));
        State s;
        s.coin = p.contains("Coin") ? p["Coin"]["i"].get<int>() : 0;
        s.level = p.contains("levelUnlock") ? p["levelUnlock"]["i"].get<int>() : 0;
        s.gift = p.contains("percentGift") ? p["percentGift"]["f"].get<float>() : 0;
        EXPECT_FALSE(p.contains("pendingReward")) << "the restart left the level reward owed";
        const json pd = p.contains("PD") ? json::parse(p["PD"]["s"].get<std::string>()) : json::object();
        s.skins = pd.value("listSkinsID", std::set<int>{0});
        s.trails = pd.value("listTrailsID", std::set<int>{0});
        s.skin = pd.value("currentSkin", 0);
        s.trail = pd.value("currentTrail", 0);
        return s;
    }

    static constexpr const char* kSession =
        "wait 1.5\n"
        "tap IngamePanel.buttonShop\nwait 0.5\n"
        "tap ShopSkin.listItems[1].buttonBuy\nwait 0.5\n"  // 500
        "tap ShopSkin.listItems[3].buttonBuy\nwait 0.1\nad watch\nwait 2\n"
        "tap ShopPanel.tabShop[1]\nwait 0.5\n"
        "tap ShopTrails.listItems[1].buttonBuy\nwait 0.5\n"  // 800
        "tap ShopPanel.buttonHome\nwait 0.5\n"
        "swipe up\nwait 1.2\n"  // level 0 won: the bar fills, the gift opens
        "wait 3.4\ntap GiftPanel.buttonClaim\nwait 0.1\nad watch\nwait 2\n"
        "tap ResultPanel.buttonNext\nwait 0.1\nad watch\nwait 3\n"
        "swipe left\nwait 1.2\nswipe down\nwait 1.2\n"  // level 1 won
        "wait 2.2\ntap ResultPanel.buttonX5\nwait 0.1\nad watch\nwait 3\n"
        "swipe up\nwait 2.5\n"  // level 2 lost
        "tap ResultPanel.buttonSkipLv\nwait 0.1\nad watch\nwait 2\n"
        "swipe up\nwait 1.2\nswipe left\nwait 1.2\nswipe right\nwait 1.2\n"
        "swipe down\nwait 1.2\nswipe left\nwait 1.2\nswipe up\nwait 1.2\n"  // level 3 won
        "wait 2.2\n";  // the script ends on the result panel: a quit
    fs::path dir;
};

TEST_F(KillAfterSave, EveryKillPointLeavesWholeActions) {
    const auto started = std::chrono::steady_clock::now();
    FreshStore();
    ASSERT_TRUE(Run("session.txt", 0));
    ASSERT_TRUE(Run("restart.txt", 0));
    const State end = Stored();
    // The gift is the seed's pick; the rest of the ledger is fixed.
    std::set<int> gifted;
    for (int t : end.trails)
        if (t != 0 && t != 1) gifted.insert(t);
    ASSERT_EQ(gifted.size(), 1u) << "the session's gift is expected to be a trail: " << Show(end);
    const int gift = *gifted.begin();

    // The ledger: the store after each whole action, a won level's reward counted from its win.
    std::vector<std::pair<const char*, State>> ledger;
    State s{2000, 0, 0, 0, 0.8f, {0}, {0}};
    auto after = [&](const char* what) { ledger.emplace_back(what, s); };
    after("start");
    s.coin -= 500, s.skins.insert(1), s.skin = 1;
    after("skin 1 bought");
    s.skins.insert(3), s.skin = 3;
    after("skin 3 unlocked by video");
    s.coin -= 800, s.trails.insert(1), s.trail = 1;
    after("trail 1 bought");
    // A win is one action: the level, its reward and the gift bar's step.
    s.coin += 50, s.level = 1, s.gift = 1.0f;
    after("level 0 won");
    s.gift = 0, s.trails.insert(gift), s.trail = gift;
    after("gift claimed");
    s.coin += 50, s.level = 2, s.gift = 0.2f;
    after("level 1 won");
    s.coin += 200;
    after("x5 taken");
    s.level = 3;
    after("level 2 skipped");
    s.coin += 50, s.level = 4, s.gift = 0.4f;
    after("level 3 won");
    ASSERT_EQ(end, ledger.back().second) << Show(end);

    size_t reached = 0;
    std::set<size_t> seen;
    int kills = 0;
    for (int n = 1;; ++n) {
        FreshStore();
        prefsSaves = 0;
        const bool finished = Run("session.txt", n);
        ASSERT_TRUE(Run("restart.txt", 0));
        const State got = Stored();
        size_t k = reached;
        while (k < ledger.size() && !(ledger[k].second == got)) ++k;
        ASSERT_LT(k, ledger.size()) << "killed after save " << n << ": " << Show(got)
                                    << " is no whole number of actions after \"" << ledger[reached].first
                                    << "\"";
        reached = k;
        seen.insert(k);
        if (finished) {
            EXPECT_EQ(k, ledger.size() - 1);
            break;
        }
        ++kills;
        ASSERT_LT(n, 200) << "the session never ran to its end";
    }
    // Each action is a save of its own, so every line of the ledger was a kill point's outcome.
    EXPECT_EQ(seen.size(), ledger.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ostringstream line;
    line << "kill after every save: " << kills << " kill points, " << ledger.size() - 1
         << " actions, 0 lost, 0 doubled, " << seconds << " s";
    sw::testing::ReportFigures(line.str());
}

}  // namespace
