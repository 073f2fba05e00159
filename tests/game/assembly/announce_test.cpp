// The screen announcer on the shipped panels: a frame's changes said once, in the
// screen's words, a panel's title read after the panel chose its content.
#include "game/assembly/game_announce.h"
#include "game/framework/event_dispatcher.h"
#include "game/progress/player_data.h"
#include "game/ui/hud_system.h"
#include "game/ui/rate_ui.h"
#include "game/ui/result_panel.h"
#include "tests/game/ui/ui_fixture.h"

namespace {

constexpr int32_t kListener = 0x5a1d;

class AnnounceTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
        hud = HUDSystem::Instance();
        Step();
    }
    HUDSystem* hud = nullptr;
};

TEST_F(AnnounceTest, SaysTheLevelAndTheLastBalanceOfAFrameOnce) {
    ScreenAnnouncer announcer(kListener);
    EXPECT_EQ(announcer.Summary(), "");
    PlayerData::SetCoin(40);
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::StartNewLevel{3});
    PlayerData::SetCoin(50);
    EXPECT_EQ(announcer.Take(), "Level 3. Coins: 50.");
    EXPECT_EQ(announcer.Take(), "");
    EXPECT_EQ(announcer.Summary(), "Level 3, 50 coins");
    PlayerData::SetCoin(50);  // told again, unchanged
    EXPECT_EQ(announcer.Take(), "");
}

TEST_F(AnnounceTest, ReadsTheTitleThePanelShowsAtTheFramesEnd) {
    struct Case {
        bool win;
        const char* said;
    } cases[] = {{true, "Level complete!"}, {false, "Out of cubes!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        Restart();
        ScreenAnnouncer announcer(kListener);
        // Opened first, its content chosen after: the loss must not read the win's title.
        auto* result = hud->Show<ResultPanel>({}, HUDSystem::ShowType::KeepCurrent);
        ASSERT_NE(result, nullptr);
        result->InitResult(c.win);
        EXPECT_EQ(announcer.Take(), c.said);
    }
}

TEST_F(AnnounceTest, APanelClosedWithinTheFrameSaysNothing) {
    ScreenAnnouncer announcer(kListener);
    auto* popup = hud->Show<EnoughGoldPopup>({}, HUDSystem::ShowType::KeepCurrent);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(announcer.Take(), "Not enough coins.");
    hud->Show<EnoughGoldPopup>({}, HUDSystem::ShowType::KeepCurrent)->Hide();
    EXPECT_EQ(announcer.Take(), "");
}

}  // namespace
