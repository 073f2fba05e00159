// Keyboard focus: over the board Tab walks the buttons and arrows stay the
// board's; over a panel arrows move, the main way on comes first, what the
// panel covers is never reached; Enter presses as a click would; a pointer
// press hides the ring.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/ui_fixture.h"

namespace sw::test {
namespace {

class Focus : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // A top bar of three buttons over an open middle (the board).
        for (float x : {40.0f, 400.0f, 760.0f})
            bar.push_back(Widget("Bar" + std::to_string(bar.size()), canvas, x, 40, 280, 120, true, true));
    }
    // A panel with a full-screen backdrop, Later and Next side by side, Next the main way on.
    void OpenPanel() {
        GameObject* panel = Widget("Panel", canvas, 0, 0, 1080, 1920, true, false);
        Widget("Later", panel, 140, 1400, 360, 140, true, true);
        Widget("Next", panel, 580, 1400, 360, 140, true, true)->AddComponent<FocusDefault>();
    }
    void Key(sw::Key k) {
        Input::BeginFrame();
        Input::PressKey(k);
        Input::ReleaseKey(k);
        engine.Frame(1.0 / 60);
    }
    std::string Focused() {
        GameObject* go = UI::Focused();
        return go ? go->Name() : "";
    }
    std::vector<GameObject*> bar;
};

TEST_F(Focus, OverTheBoardTabWalksTheButtonsAndOnlyAChosenOneIsPressed) {
    Key(sw::Key::Enter);
    EXPECT_TRUE(Journal().empty()) << "Enter on the board is no shortcut";
    Key(sw::Key::Right);
    EXPECT_EQ(Focused(), "Bar0");  // shown, not moved: the arrows are the board's
    Key(sw::Key::Right);
    EXPECT_EQ(Focused(), "Bar0");
    Key(sw::Key::Tab);
    Key(sw::Key::Tab);
    EXPECT_EQ(Focused(), "Bar2");
    Key(sw::Key::Tab);
    EXPECT_EQ(Focused(), "Bar0") << "wraps";
    Key(sw::Key::Space);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"down:Bar0", "up:Bar0", "click:Bar0"}));
}

TEST_F(Focus, OverAPanelTheMainWayOnComesFirstAndTheCoveredBarIsOutOfReach) {
    OpenPanel();
    Key(sw::Key::Enter);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"down:Next", "up:Next", "click:Next"}));
    Key(sw::Key::Left);
    EXPECT_EQ(Focused(), "Later");
    Key(sw::Key::Up);
    EXPECT_EQ(Focused(), "Later") << "nothing above but the covered bar";
    Key(sw::Key::Tab);
    Key(sw::Key::Tab);
    EXPECT_EQ(Focused(), "Later");
    // The ring is drawn, and a pointer press takes it away.
    const size_t withRing = UI::Refresh().draw.indices.size();
    Tap({10, 10});
    EXPECT_EQ(Focused(), "");
    EXPECT_LT(UI::Refresh().draw.indices.size(), withRing);
}

}  // namespace
}  // namespace sw::test
