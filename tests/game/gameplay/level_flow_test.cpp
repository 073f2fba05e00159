// The level flow: which level each way on spawns, the rate prompt's thresholds
// and its once-a-run and rated rules, and a level left in the second before
// its result. No interstitial is ready here (the ads are not started).
#include "game/ui/hud_system.h"
#include "game/ui/panel.h"
#include "game/ui/rate_ui.h"
#include "tests/game/gameplay/gameplay_fixture.h"

namespace {

class LevelFlowTest : public GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        watch = PanelSignal::Connect([this](const Panel& p, PanelSignal::Change c) {
            if (c == PanelSignal::Change::Shown && p.TypeName() == std::string("RateUI"))
                rateAt.push_back(gm->countPlay);
        });
    }
    std::vector<int> Spawned() const {
        std::vector<int> out;
        for (auto& h : Named("StartNewLevel")) out.push_back(h.value);
        return out;
    }
    PanelSignal::Connection watch;
    std::vector<int> rateAt;  // countPlay at each opening of the rate prompt
};

TEST_F(LevelFlowTest, RatePromptOpensOncePerRunAtItsThreshold) {
    struct Case {
        const char* calls;  // N: NextLevel(false), W: NextLevel(true), R: Replay, S: SkipLevel
        bool rated;
        std::vector<int> rateAt;
        int countPlay;
    } cases[] = {
        {"WW", false, {2}, 2},     {"NNNNN", false, {}, 5},      {"NNNNNN", false, {6}, 6},
        {"NNNNNW", false, {6}, 6}, {"WWNNNNNNW", false, {2}, 9}, {"WWWWNNNNNN", true, {}, 10},
        {"RSRSW", false, {}, 1},   {"RRSSNNNNN", false, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        TearDown();
        SetUp();
        happenings.clear();
        rateAt.clear();
        PlayerData::SetHasRateUs(c.rated);
        BuildHome(0);
        sw::Engine::Current().activeScene().CreateGameObject("Hud")->AddComponent<HUDSystem>();
        for (const char* p = c.calls; *p; ++p) {
            switch (*p) {
                case 'N':
                    gm->NextLevel(false);
                    break;
                case 'W':
                    gm->NextLevel(true);
                    break;
                case 'R':
                    gm->Replay();
                    break;
                case 'S':
                    gm->SkipLevel();
                    break;
            }
            Step();
        }
        EXPECT_EQ(rateAt, c.rateAt);
        EXPECT_EQ(gm->countPlay, c.countPlay);
        EXPECT_EQ(gm->hasShowRate, !c.rateAt.empty());
    }
}

TEST_F(LevelFlowTest, EachWayOnSpawnsTheLevelTheCounterNamesInTheSameCall) {
    BuildHome(1);  // a loss: the counter stays
    gm->Replay();
    EXPECT_EQ(Spawned(), (std::vector<int>{1, 1}));
    gm->SkipLevel();
    EXPECT_EQ(Spawned(), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(prefs->values.at("levelUnlock"), sw::PrefValue(2));
    PlayerData::SetLevelUnlock(0);
    gm->NextLevel(false);  // no interstitial ready
    EXPECT_EQ(Spawned().back(), 0);
    EXPECT_EQ(gm->countPlay, 1);
}

TEST_F(LevelFlowTest, AReplayInTheSecondBeforeTheResultDropsThatResult) {
    BuildHome(1);
    Swipe(sw::SwipeDirection::Up);  // loses; the result is one real second away
    Step(30);
    ASSERT_TRUE(Named("ShowResult").empty());
    gm->Replay();
    Step(120);
    EXPECT_TRUE(Named("ShowResult").empty());
    EXPECT_EQ(Spawned(), (std::vector<int>{1, 1}));
}

}  // namespace
