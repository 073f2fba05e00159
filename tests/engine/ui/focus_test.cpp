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
    GameObject* OpenPanel() {
        GameObject* panel = Widget("Panel", canvas, 0, 0, 1080, 1920, true, false);
        Widget("Later", panel, 140, 1400, 360, 140, true, true);
        GameObject* next = Widget("Next", panel, 580, 1400, 360, 140, true, true);
        next->AddComponent<FocusDefault>();
        return next;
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

// The trace follows the ring by these: once per widget it goes to, a default
// that shows later included (the ring jumps to it when drawn).
TEST_F(Focus, TheRingSaysWhereItGoesOncePerWidget) {
    GameObject* next = OpenPanel();
    next->SetActive(false);
    std::vector<std::string> told;
    ScopedConnection c = UI::onFocus().Connect([&](GameObject* go) { told.push_back(go->Name()); });
    Key(sw::Key::Left);
    Key(sw::Key::Left);
    EXPECT_EQ(told, (std::vector<std::string>{"Later"}));
    next->SetActive(true);
    UI::Refresh();  // drawn
    EXPECT_EQ(told, (std::vector<std::string>{"Later", "Next"}));
    Tap({10, 10});
    Key(sw::Key::Tab);
    EXPECT_EQ(told, (std::vector<std::string>{"Later", "Next", "Next"})) << "shown again after a press";
}

// A list taller than its view: rows of 300 with 40 between, each a button low
// in its cell, in a view 700 tall, so the third row's button starts clipped.
TEST_F(Focus, InAListTheArrowsGoRowByRowAndScrollOnlyToShowTheCellWhole) {
    GameObject* panel = Widget("Panel", canvas, 0, 0, 1080, 1920, true, false);
    GameObject* list = Widget("List", panel, 240, 400, 600, 700, true, false);
    GameObject* content = Widget("Content", list, 0, 0, 600, 6 * 340 - 40, false, false);
    auto* scroll = list->AddComponent<ScrollRect>();
    scroll->content = content->GetComponent<RectTransform>();
    for (int i = 0; i < 6; ++i) {
        GameObject* row = Widget("Row" + std::to_string(i), content, 0, i * 340.0f, 600, 300, true, false);
        Widget("Buy" + std::to_string(i), row, 50, 180, 500, 100, true, true);
    }
    Key(sw::Key::Down);  // shows the ring on the first
    struct Step {
        sw::Key key;
        const char* focused;
        float scrolled;  // content moved up, in pixels
    } steps[] = {
        {sw::Key::Down, "Buy1", 0},                                // whole in view already
        {sw::Key::Down, "Buy2", 280},                              // its cell's bottom to the view's
        {sw::Key::Down, "Buy3", 620}, {sw::Key::Up, "Buy2", 620},  // back up: in view, nothing moves
        {sw::Key::Up, "Buy1", 340},                                // its cell's top to the view's
        {sw::Key::Down, "Buy2", 340},
    };
    for (const Step& st : steps) {
        Key(st.key);
        EXPECT_EQ(Focused(), st.focused);
        EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->anchoredPosition.y, st.scrolled)
            << st.focused;
    }
    for (int i = 0; i < 4; ++i) Key(sw::Key::Down);
    EXPECT_EQ(Focused(), "Buy5");
    EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->anchoredPosition.y, 6 * 340 - 40 - 700)
        << "the last cell at the bottom, and no further";
    Key(sw::Key::Enter);
    EXPECT_EQ(Journal().back(), "click:Buy5");
}

}  // namespace
}  // namespace sw::test
