// The HUD controller: each event route to its panel, drawn in front; the back
// key; the home scene's HUD; nothing reaches a destroyed HUD; the trace of
// panels shown and hidden.
#include <sstream>

#include "engine/ui/ui_system.h"
#include "game/framework/event_dispatcher.h"
#include "platform/backend/trace.h"
#include "platform/backend/trace_hooks.h"
#include "tests/game/ui/ui_fixture.h"

namespace {

// Drives a HUD through published events and direct calls, then checks which panel objects hang
// under it, in what order and whether they are active. SetUp gives each test its own HUD; Publish
// sends through the shared dispatcher the HUD listens on, and Shown and Find read back the
// outcome. The tests run on fixture templates, except the home scene one, which switches to the
// shipped assets and queries the laid-out UI by path.
class HudTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        hud = scene().CreateGameObject("Hud")->AddComponent<HUDSystem>();
        Step();  // Start: the result route
    }
    // Child order is draw order, so the last name is the panel in front. A hidden child keeps its
    // place and gets a minus, as in "-IngamePanel ShopPanel".
    std::string Shown() const { return Children(*hud->gameObject()); }
    // Static, so the captureless lambdas in the case table can call it. Events without data use
    // the default argument and name T explicitly.
    template <class T>
    static void Publish(T e = {}) {
        Tarn::EventDispatcher::Instance()->Dispatch(e);
    }
    // The HUD's panel of that type, shown or not.
    template <class P>
    P* Find() const {
        return hud->gameObject()->GetComponentInChildren<P>(true);
    }
    // Not owned: the object belongs to the scene, so this dangles once a test destroys the HUD.
    HUDSystem* hud = nullptr;
};

TEST_F(HudTest, EachRouteShowsItsPanelAndAMissingTemplateShowsNothing) {
    const std::string missing = "[Menu] Panel template not found: " STACKWAY_FIXTURES_DIR "/ui/UI/";
    struct Case {
        const char* name;
        // A plain function pointer takes only captureless lambdas, so the HUD is passed in; the
        // table is built before each case restarts.
        void (*trigger)(HUDSystem&);
        const char* shown;
        std::string error;
    } cases[] = {
        {"level start", [](HUDSystem&) { Publish(EventKey::StartNewLevel(3)); }, "IngamePanel", ""},
        {"result", [](HUDSystem&) { Publish(EventKey::ShowResult(false)); }, "ResultPanel", ""},
        {"not enough gold", [](HUDSystem&) { Publish<EventKey::NotEnoughGold>(); }, "EnoughGoldPopup", ""},
        {"ad not ready", [](HUDSystem&) { Publish<EventKey::AdNotReady>(); }, "", missing + "AdNotReady"},
        {"gift", [](HUDSystem& h) { h.ShowGift(); }, "", missing + "GiftPanel"},
        {"shop", [](HUDSystem& h) { h.ShowShop(); }, "ShopPanel", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Panels and errors are compared whole, so nothing may carry over from the case before.
        Restart();
        c.trigger(*hud);
        EXPECT_EQ(Shown(), c.shown);
        // For a missing template both strings are empty: the failed load must leave neither a
        // child nor a stack entry.
        EXPECT_EQ(Stack(*hud), c.shown);
        if (c.error.empty())
            EXPECT_TRUE(errors.empty());
        else
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
}

TEST_F(HudTest, LevelStartsReuseTheInGamePanelAndGiveBackItsShopButton) {
    Publish(EventKey::StartNewLevel(1));
    auto* panel = Find<IngamePanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->buttonShop);
    EXPECT_TRUE(panel->buttonShop->gameObject()->activeSelf());
    panel->buttonShop->gameObject()->SetActive(false);  // as the first move does
    panel->Hide();
    Publish(EventKey::StartNewLevel(2));
    EXPECT_EQ(Find<IngamePanel>(), panel);
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    EXPECT_TRUE(panel->buttonShop->gameObject()->activeSelf());
    // Together with the pointer check, this shows that the second level start created no second
    // panel.
    EXPECT_EQ(hud->panels.size(), 1u);
}

TEST_F(HudTest, TheResultPanelIsToldWinOrLoss) {
    // Loss comes first, so a result panel that kept its first value would fail on the win.
    for (bool win : {false, true}) {
        Publish(EventKey::ShowResult(win));
        auto* panel = Find<ResultPanel>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->isWin, win);
    }
}

TEST_F(HudTest, EveryShownPanelIsDrawnInFrontOfThoseShownBefore) {
    Publish(EventKey::StartNewLevel(1));
    hud->ShowShop();
    Publish<EventKey::NotEnoughGold>();  // while the shop is open
    EXPECT_EQ(Shown(), "IngamePanel ShopPanel EnoughGoldPopup");
    // Hiding the panel directly, not through the HUD, leaves its stack entry behind.
    Find<ShopPanel>()->Hide();
    hud->ShowShop();  // already on the stack: shown in place, and still brought forward
    EXPECT_EQ(Shown(), "IngamePanel EnoughGoldPopup ShopPanel");
}

TEST_F(HudTest, ALevelStartingUnderAnOpenPanelLeavesThatPanelInFront) {
    Publish(EventKey::StartNewLevel(1));
    Publish<EventKey::NotEnoughGold>();
    // The in-game panel is still active here, so this start must not move it in front of the
    // popup.
    Publish(EventKey::StartNewLevel(2));
    EXPECT_EQ(Shown(), "IngamePanel EnoughGoldPopup");
}

TEST_F(HudTest, EscapeClosesTheTopPanelAndShowsTheOneBelow) {
    Publish(EventKey::StartNewLevel(1));
    // PauseCurrent hides the panel below but keeps it on the stack, which is what lets Escape
    // bring it back.
    hud->Show<ShopPanel>({}, HUDSystem::ShowType::PauseCurrent);
    EXPECT_EQ(Shown(), "-IngamePanel ShopPanel");
    runner->AddBeforeFrame([](double) { sw::Input::PressKey(sw::Key::Escape); });
    Step();
    // The closed shop stays as a hidden child, while the stack drops it.
    EXPECT_EQ(Shown(), "IngamePanel -ShopPanel");
    EXPECT_EQ(Stack(*hud), "IngamePanel");
}

TEST_F(HudTest, NoEventReachesADestroyedHud) {
    sw::DestroyImmediate(hud->gameObject());
    auto bus = Tarn::EventDispatcher::Instance();
    EXPECT_EQ(bus->ListenerCount<EventKey::StartNewLevel>(), 0u);
    EXPECT_EQ(bus->ListenerCount<EventKey::ShowResult>(), 0u);
    EXPECT_EQ(bus->ListenerCount<EventKey::NotEnoughGold>(), 0u);
    EXPECT_EQ(bus->ListenerCount<EventKey::AdNotReady>(), 0u);
    Publish(EventKey::StartNewLevel(1));
    Publish(EventKey::ShowResult(true));
    Publish<EventKey::NotEnoughGold>();
    Publish<EventKey::AdNotReady>();
    // A leftover AdNotReady listener would log a missing template here, as in the route table.
    EXPECT_TRUE(errors.empty());
}

TEST_F(HudTest, TheHomeSceneHudHearsTheFirstLevelStartAndCarriesTheCounterAndTheHint) {
    // Must precede the scene load, so that the panels come from the shipped templates.
    sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
    ASSERT_TRUE(sw::RegisterBuildScenes());
    sw::Engine::Current().LoadSceneNow(1);
    Step(2);  // the board spawns level 0 from its Start
    HUDSystem* home = HUDSystem::Instance();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->gameObject()->Name(), "Hud");
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();

    // The level and the coins are on screen from the first level start.
    auto state = [](const char* path) { return sw::UI::Query(sw::UI::Refresh(), sw::UI::FindByPath(path)); };
    const auto level = state("Hud/IngamePanel/LevelPill/Label"),
               coins = state("Hud/IngamePanel/CoinPill/Value");
    EXPECT_TRUE(level.visible);
    EXPECT_EQ(level.label, "Level 0");
    EXPECT_TRUE(coins.visible);
    EXPECT_EQ(coins.label, "0");
    // The move counter at the top and the swipe hint below the board are the HUD's own widgets.
    const auto counter = state("Hud/MoveCounter"), hint = state("Hud/TutMove/Label"),
               head = state("Hud/TutMove/Head");
    EXPECT_TRUE(counter.visible);
    EXPECT_EQ(counter.label, "4");  // level 0 starts with four cubes
    // Screen y grows downwards: the counter's bottom edge must lie within the top quarter, and the
    // hint must start in the lowest one.
    EXPECT_LT(counter.rect.y + counter.rect.h, sw::Screen::height * 0.25f);
    EXPECT_TRUE(hint.visible);
    EXPECT_EQ(hint.label, "Swipe to move");
    EXPECT_GT(hint.rect.y, sw::Screen::height * 0.75f);
    EXPECT_LT(head.rect.y, hint.rect.y);
    runner->AddBeforeFrame([](double) { sw::Input::Swipe(sw::SwipeDirection::Up); });
    Step();
    // Queried again because the copies taken above hold the state before the swipe.
    EXPECT_FALSE(state("Hud/TutMove/Label").visible);
    EXPECT_NE(state("Hud/MoveCounter").label, "4");
}

TEST_F(HudTest, TheTraceRecordsEveryPanelShownAndHidden) {
    std::ostringstream out;
    // The second callback returns fixed values, so the frame number written as "f" is exactly 30.
    sw::Trace trace([&out](const std::string& line) { out << line << '\n'; },
                    [] {
                        return std::pair<double, int64_t>{0.5, 30};
                    });
    {
        // The inner scope ends the hooks' life before the next level start, which must add no
        // line.
        sw::TraceHooks hooks(trace);
        Publish(EventKey::StartNewLevel(1));
        Find<IngamePanel>()->Hide();
    }
    Publish(EventKey::StartNewLevel(2));  // the hooks are gone: nothing more
    std::vector<sw::Json> panels;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        if (auto j = sw::Json::parse(line); j["type"] == "panel") panels.push_back(j);
    // One show and one hide; a third record would mean the hooks outlived their scope. Asserted
    // because the lines below index the list.
    ASSERT_EQ(panels.size(), 2u) << out.str();
    EXPECT_EQ(panels[0]["name"], "IngamePanel");
    EXPECT_EQ(panels[0]["action"], "show");
    EXPECT_EQ(panels[0]["f"], 30);
    EXPECT_EQ(panels[1]["action"], "hide");
}

}  // namespace
