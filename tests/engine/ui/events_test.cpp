// Pointer delivery: the topmost raycast target under the pointer gets down, up
// and click (through its parents), covered, inactive and transparent widgets get
// nothing, a drag is never a click, and a press the UI takes is never a swipe.
#include "tests/engine/ui/ui_fixture.h"

namespace sw::test {
namespace {

// Two overlapping buttons with labels, a hidden one, one under a transparent
// group and a pass-through veil; a press at a point goes to whoever is on top.
class HitTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        a = Widget("A", canvas, 100, 100, 400, 200, true, true);
        Label(a, "Play");
        b = Widget("B", canvas, 400, 100, 400, 200, true, true);  // later sibling: over A's right part
        hidden = Widget("Hidden", canvas, 100, 400, 400, 200, true, true);
        hidden->SetActive(false);
        GameObject* faded = Widget("Faded", canvas, 100, 700, 400, 200, false);
        faded->AddComponent<CanvasGroup>()->alpha = 0;
        Widget("Ghost", faded, 0, 0, 400, 200, true, true);
        GameObject* veil = Widget("Veil", canvas, 0, 1000, 1080, 300, true, true);
        veil->AddComponent<CanvasGroup>()->blocksRaycasts = false;
        under = Widget("Under", canvas, 100, 1000, 400, 200, true, true);
        under->transform()->SetAsFirstSibling();  // drawn first, the veil lies over it
        Widget("Decor", canvas, 100, 1400, 400, 200)->GetComponent<Image>()->raycastTarget = false;
    }
    GameObject *a, *b, *hidden, *under;
};

struct TapCase {
    const char* name;
    Vec2 at;
    std::vector<std::string> journal;
};

class Taps : public HitTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Taps, GoToTheTopmostTargetOnly) {
    Tap(GetParam().at);
    EXPECT_EQ(Journal(), GetParam().journal);
}

INSTANTIATE_TEST_SUITE_P(
    Points, Taps,
    ::testing::Values(
        TapCase{"LabelPressesItsButton", {200, 200}, {"down:A", "up:A", "click:A"}},
        TapCase{"LaterSiblingCoversEarlier", {450, 200}, {"down:B", "up:B", "click:B"}},
        TapCase{"InactiveGetsNothing", {200, 500}, {}},
        TapCase{"TransparentGroupGetsNothing", {200, 800}, {}},
        TapCase{"NonBlockingGroupLetsThrough", {200, 1100}, {"down:Under", "up:Under", "click:Under"}},
        TapCase{"NotARaycastTarget", {200, 1500}, {}}, TapCase{"EmptySpace", {900, 1800}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HitTest, QueryTellsWhatIsOnScreenAndWhyNot) {
    const UIFrame& f = UI::Refresh();
    WidgetState sa = UI::Query(f, a);
    EXPECT_TRUE(sa.tappable);
    EXPECT_EQ(sa.label, "Play");
    EXPECT_EQ(sa.rect, (Rect{100, 100, 400, 200}));
    EXPECT_EQ(sa.center, (Vec2{300, 200}));

    b->GetComponent<RectTransform>()->anchoredPosition = {100, -100};  // now B covers A whole
    WidgetState covered = UI::Query(UI::Refresh(), a);
    EXPECT_FALSE(covered.topmost);
    EXPECT_EQ(covered.reason, "covered by Canvas/B");
    EXPECT_EQ(UI::Query(UI::Latest(), hidden).reason, "inactive: Canvas/Hidden");
    EXPECT_FALSE(UI::Query(UI::Latest(), canvas->transform()->Find("Faded/Ghost")->gameObject()).visible);
}

TEST_F(HitTest, PressablesAreTheHandlersAPressAtTheirCentreReaches) {
    auto paths = [] {
        std::vector<std::string> out;
        for (const Pressable& p : UI::Pressables(UI::Refresh())) out.push_back(UI::PathOf(p.object));
        return out;
    };
    // Not the label inside A, the hidden, faded or veiled-over widgets, nor the veil that lets presses
    // through.
    EXPECT_EQ(paths(), (std::vector<std::string>{"Canvas/Under", "Canvas/A", "Canvas/B"}));
    b->GetComponent<RectTransform>()->anchoredPosition = {100, -100};
    EXPECT_EQ(paths(), (std::vector<std::string>{"Canvas/Under", "Canvas/B"}));
}

TEST_F(HitTest, ClickNeedsTheReleaseOverThePressedButton) {
    Frame({{PointerEvent::Kind::Down, {200, 200}, 0}, {PointerEvent::Kind::Up, {700, 200}, 0}});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"down:A", "up:A"}));
}

TEST_F(HitTest, PressOnDisabledHandlerGoesToTheParentThatHandles) {
    GameObject* inner = Widget("Inner", a, 10, 10, 100, 100, true, true);
    inner->GetComponent<PointerRecorder>()->SetEnabled(false);
    Tap({150, 150});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"down:A", "up:A", "click:A"}));
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), a);
}

// What one press does, step by step: moves (by screen pixels, y down) then the release.
struct GestureCase {
    const char* name;
    Vec2 start;
    std::vector<Vec2> moves;
    bool click;
    size_t swipes;
};

class Gestures : public HitTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(Gestures, AreClickOrSwipeNeverBoth) {
    const GestureCase& c = GetParam();
    Input::BeginFrame();
    Input::Pointer({PointerEvent::Kind::Down, c.start, 0});
    Vec2 p = c.start;
    size_t swipes = 0;
    engine.Frame(1.0 / 60);
    for (Vec2 d : c.moves) {
        p = p + d;
        Frame({{PointerEvent::Kind::Move, p, 0}});
        swipes += Input::swipes().size();
    }
    Frame({{PointerEvent::Kind::Up, p, 0}});
    swipes += Input::swipes().size();
    const bool clicked = std::find(Journal().begin(), Journal().end(), "click:A") != Journal().end();
    EXPECT_EQ(clicked, c.click);
    EXPECT_EQ(swipes, c.swipes);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Gestures,
    ::testing::Values(
        GestureCase{"SmallWobbleIsStillAClick", {200, 200}, {{3, 2}, {-2, 3}}, true, 0},
        GestureCase{"DragFromAButtonIsNeitherClickNorSwipe", {200, 200}, {{0, -30}, {0, -60}}, false, 0},
        GestureCase{"DragOutAndBackIsNotAClick", {200, 200}, {{40, 0}, {-40, 0}}, false, 0},
        GestureCase{"DragOnTheBoardIsASwipe", {900, 1800}, {{0, -30}, {0, -60}}, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A vertical list of ten 200-unit rows in a 400-unit viewport at y 400..800.
class Scrolling : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        view = Widget("View", canvas, 100, 400, 600, 400);
        GameObject* content = Widget("Content", view, 0, 0, 600, 2000, false);
        for (int i = 0; i < 10; ++i)
            rows.push_back(Widget("Row" + std::to_string(i), content, 0, i * 200.0f, 600, 200, true, true));
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = content->GetComponent<RectTransform>();
        engine.Frame(1.0 / 60);
    }
    float RowTop(int i) { return UI::Query(UI::Refresh(), rows[static_cast<size_t>(i)]).rect.y; }
    GameObject* view;
    ScrollRect* scroll;
    std::vector<GameObject*> rows;
};

TEST_F(Scrolling, RowsOutsideTheViewportAreClippedFromDrawingAndPresses) {
    Tap({300, 900});  // Row2's rect lies here, below the viewport
    EXPECT_TRUE(Journal().empty());
    const WidgetState row2 = UI::Query(UI::Latest(), rows[2]);
    EXPECT_FALSE(row2.visible);
    EXPECT_EQ(row2.reason, "clipped out of view");
    // The view's own fill under the screen's clip, the rows under the viewport's.
    const auto& cmds = UI::Latest().draw.commands;
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[1].clip, (Rect{100, 400, 600, 400}));
    EXPECT_EQ(cmds[1].indexCount, 2u * 6);  // only the two rows in view make quads
}

TEST_F(Scrolling, DragScrollsClampedAndIsNotAClick) {
    scroll->inertia = false;
    Frame({{PointerEvent::Kind::Down, {300, 700}, 0}});
    Frame({{PointerEvent::Kind::Move, {300, 640}, 0}});
    Frame({{PointerEvent::Kind::Move, {300, 550}, 0}, {PointerEvent::Kind::Up, {300, 550}, 0}});
    EXPECT_FLOAT_EQ(RowTop(0), 400 - 150);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"down:Row1", "up:Row1"}));
    // Pulling down past the start holds the first row at the top.
    Frame({{PointerEvent::Kind::Down, {300, 500}, 0}});
    Frame({{PointerEvent::Kind::Move, {300, 1400}, 0}, {PointerEvent::Kind::Up, {300, 1400}, 0}});
    EXPECT_FLOAT_EQ(RowTop(0), 400);
}

TEST_F(Scrolling, WheelScrollsAndAFlickKeepsSliding) {
    Input::BeginFrame();
    Input::Wheel({{300, 600}, -2});  // two notches down: content moves up 2 x 60
    engine.Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(RowTop(0), 400 - 120);
    Frame({{PointerEvent::Kind::Down, {300, 700}, 0}});
    Frame({{PointerEvent::Kind::Move, {300, 650}, 0}});
    Frame({{PointerEvent::Kind::Move, {300, 600}, 0}, {PointerEvent::Kind::Up, {300, 600}, 0}});
    const float released = RowTop(0);
    for (int i = 0; i < 30; ++i) engine.Frame(1.0 / 60);
    EXPECT_LT(RowTop(0), released - 50);  // inertia carried it further
    for (int i = 0; i < 600; ++i) engine.Frame(1.0 / 60);
    EXPECT_EQ(scroll->velocity, (Vec2{0, 0}));  // and came to rest
    Input::BeginFrame();
    Input::Wheel({{300, 600}, -100});
    engine.Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(RowTop(9) + 200, 800);  // held at the end
}

// Destroys its victim at once when clicked, as a panel closing itself might.
class DestroyOnClick : public Behaviour, public IPointerClickHandler {
    SW_COMPONENT(DestroyOnClick)
    SW_INTERFACES(IPointerClickHandler)
public:
    GameObject* victim = nullptr;
    void OnPointerClick(const PointerEventData&) override { DestroyImmediate(victim); }
};

TEST_F(HitTest, ATapInTheSameFrameSeesWhatTheLastClickDestroyed) {
    a->AddComponent<DestroyOnClick>()->victim = b;
    a->GetComponent<PointerRecorder>()->SetEnabled(false);
    Frame({{PointerEvent::Kind::Down, {200, 200}, 0},
           {PointerEvent::Kind::Up, {200, 200}, 0},
           {PointerEvent::Kind::Down, {700, 200}, 0},
           {PointerEvent::Kind::Up, {700, 200}, 0}});
    EXPECT_TRUE(Journal().empty());  // B is gone: nothing there takes the second tap
}

TEST_F(UIFixture, HigherSortingOrderCanvasIsOnTopWhateverItsSceneOrder) {
    Widget("Low", canvas, 0, 0, 500, 500, true, true);
    GameObject* top = engine.activeScene().CreateGameObject("Popup");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    Widget("High", top, 0, 0, 500, 500, true, true);
    top->transform()->SetAsFirstSibling();
    canvas->GetComponent<Canvas>()->sortingOrder = 1;
    Tap({100, 100});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"down:High", "up:High", "click:High"}));
    top->GetComponent<Canvas>()->sortingOrder = 0;
    Journal().clear();
    Tap({100, 100});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"down:Low", "up:Low", "click:Low"}));
}

TEST_F(UIFixture, FillsAndTextBatchIntoOneCommandUntilAnImageTextureOrClipChanges) {
    for (int i = 0; i < 10; ++i)
        Label(Widget("Button" + std::to_string(i), canvas, 0, i * 150.0f, 500, 120), "Buy");
    UIFrame f;
    UI::Build(f);
    ASSERT_EQ(f.draw.commands.size(), 1u);
    EXPECT_EQ(f.draw.commands[0].indexCount, f.draw.indices.size());
    EXPECT_EQ(f.draw.vertices.size(), 4u * (10 + 30));  // a fill and three glyphs per button

    auto sprite = std::make_shared<Sprite>();
    sprite->image = "Sprites/Coin.png";
    canvas->transform()->GetChild(4)->gameObject()->GetComponent<Image>()->sprite = sprite;
    UI::Build(f);
    ASSERT_EQ(f.draw.commands.size(), 3u);
    EXPECT_EQ(f.draw.commands[1].texture, "Sprites/Coin.png");

    // The next frame reuses the draw list's buffers: no texture name may outlive its command.
    canvas->transform()->GetChild(4)->gameObject()->GetComponent<Image>()->sprite = nullptr;
    UI::Build(f);
    ASSERT_EQ(f.draw.commands.size(), 1u);
    EXPECT_EQ(f.draw.commands[0].texture, "");
}

}  // namespace
}  // namespace sw::test
