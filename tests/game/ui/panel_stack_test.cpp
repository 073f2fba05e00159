// The panel stack: creation from templates by class name, reuse, the four show
// types, hide, back, and what a missing or wrong template does.
#include "tests/game/ui/ui_fixture.h"

namespace {

using ShowType = TestPanels::ShowType;

// Tests that call Restart() go on using `manager` afterwards, so it has to point at the restarted
// engine's manager by then. TestPanels stands in the scene like any component and shows panels as
// its own children.
class PanelStackTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        manager = TestPanels::Instance();
    }
    TestPanels* manager = nullptr;
};

TEST_F(PanelStackTest, NoManagerInTheScenesCreatesOneWithAnOverlayCanvasScaledForThisScreen) {
    // Set before Instance() runs, because the new manager takes the scaler's reference resolution
    // from the screen size at its creation.
    sw::Screen::width = 1080;
    sw::Screen::height = 2400;
    // A plain assignment would build the new runner before the old one is destroyed, so the old
    // one is let go first. From here `manager` still holds the pointer from SetUp, and the test
    // works with `created` instead.
    runner.reset();  // a fresh engine without the manager of SetUp
    runner = std::make_unique<sw::headless::HeadlessRunner>();
    TestPanels* created = TestPanels::Instance();
    ASSERT_NE(created, nullptr);
    sw::GameObject* go = created->gameObject();
    EXPECT_EQ(go->Name(), "TestPanels");
    EXPECT_NE(go->GetComponent<sw::EventSystem>(), nullptr);
    ASSERT_NE(go->GetComponent<sw::Canvas>(), nullptr);
    EXPECT_EQ(go->GetComponent<sw::Canvas>()->renderMode, sw::Canvas::RenderMode::ScreenSpaceOverlay);
    auto* scaler = go->GetComponent<sw::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->uiScaleMode, sw::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution.x, 1080);
    EXPECT_EQ(scaler->referenceResolution.y, 2400);
    EXPECT_TRUE(go->dontDestroyOnLoad());
    EXPECT_EQ(TestPanels::Instance(), created);

    // A second manager goes at once; the first stays the instance.
    auto* second = scene().CreateGameObject("Second");
    second->AddComponent<TestPanels>();
    // The surplus manager is looked for after a frame has passed, not straight after AddComponent.
    Step();
    EXPECT_EQ(sw::FindObjectOfType<TestPanels>(), created);
    EXPECT_EQ(TestPanels::Instance(), created);
    // The whole object has to go, not just its component. A destroyed object may still be listed,
    // so an entry counts only if it is alive.
    EXPECT_EQ(std::count_if(scene().objects().begin(), scene().objects().end(),
                            [](auto& o) { return o->IsAlive() && o->Name() == "Second"; }),
              0);
    // The screen size outlives a runner: the values set above were still there for the new one. It
    // is set again here so that later tests do not run at 1080 by 2400.
    sw::Screen::width = 720;
    sw::Screen::height = 1280;
}

TEST_F(PanelStackTest, FirstShowCreatesFromTheTemplateLaterShowsReuseTheSamePanelInPlace) {
    PanelA* a = manager->Show<PanelA>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_EQ(a->transform()->parent(), manager->transform());
    // `panels` holds what has been built for reuse, while Stack() lists what is shown, from bottom
    // to top. The two differ as soon as a panel hides.
    EXPECT_EQ(manager->panels.size(), 1u);
    EXPECT_EQ(Stack(*manager), "PanelA");

    // With no show type given, the panel below stays active and on the stack, as with KeepCurrent.
    manager->Show<PanelB>();
    a->Hide();  // a panel that closes itself leaves the stack
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_EQ(Stack(*manager), "PanelB");
    // The hidden panel is found again in `panels` and switched on. A second build would return
    // another pointer and make the size 3.
    EXPECT_EQ(manager->Show<PanelA>(), a);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_EQ(manager->panels.size(), 2u);
    EXPECT_EQ(Stack(*manager), "PanelB PanelA");  // back on top, as the player sees it
    // Children() lists the manager's children in sibling order, which stays the order of creation:
    // A was built first, though it now lies above B on the stack.
    EXPECT_EQ(Children(*manager->gameObject()), "PanelA PanelB");
    // Shown again while on the stack, it keeps its place.
    EXPECT_EQ(manager->Show<PanelB>(), manager->panels[1].Get());
    EXPECT_EQ(Stack(*manager), "PanelB PanelA");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PanelStackTest, EachShowTypeTreatsThePanelBelowAsItSays) {
    // The stack and the active state of PanelA are checked apart, since a paused panel is still on
    // the stack but inactive, while a dismissed one is off the stack and inactive.
    struct Case {
        ShowType type;
        bool belowHidItself;
        const char* stack;
        bool belowActive;
    } cases[] = {
        {ShowType::DissmissCurrent, false, "PanelB", false},
        {ShowType::DissmissCurrent, true, "PanelB", false},  // hidden again: harmless
        {ShowType::PauseCurrent, false, "PanelA PanelB", false},
        {ShowType::KeepCurrent, false, "PanelA PanelB", true},
        {ShowType::Duplicate, false, "PanelA PanelB", true},  // not on the stack yet: as Keep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // A fresh engine for each case, so that PanelB is built anew and no panel of the case
        // before is on the stack.
        Restart();
        PanelA* a = manager->Show<PanelA>();
        // PanelA leaves the stack by itself here, so the dismissal that follows finds the stack
        // empty and must cope with it.
        if (c.belowHidItself) a->Hide();
        PanelB* b = manager->Show<PanelB>({}, c.type);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->gameObject()->activeSelf());
        // A copy is made only when a panel of that name is already on the stack. PanelB is not, so
        // even the Duplicate case gives the ordinary panel, which is kept for reuse.
        EXPECT_FALSE(b->duplicated);
        EXPECT_EQ(Stack(*manager), c.stack);
        EXPECT_EQ(a->gameObject()->activeSelf(), c.belowActive);
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(PanelStackTest, HidingThePanelThatPausedAnotherShowsThePausedOneAgain) {
    PanelA* a = manager->Show<PanelA>();
    PanelB* b = manager->Show<PanelB>({}, ShowType::PauseCurrent);
    // Hiding through the manager pops the top and switches the one below on again. PanelA was
    // paused, so without that step nothing would be left on screen.
    manager->Hide<PanelB>();
    EXPECT_EQ(Stack(*manager), "PanelA");
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
}

TEST_F(PanelStackTest, DuplicateOfAPanelOnTheStackPushesACopyThatHidingPopsAndDestroys) {
    PanelA* a = manager->Show<PanelA>();
    PanelA* copy = manager->Show<PanelA>({}, ShowType::Duplicate);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, a);
    EXPECT_TRUE(copy->duplicated);
    EXPECT_EQ(copy->transform()->parent(), manager->transform());
    EXPECT_EQ(manager->panels.size(), 1u);  // copies are not kept for reuse
    EXPECT_EQ(Stack(*manager), "PanelA PanelA");

    // The raw pointer cannot tell whether its object still exists. The handle turns false once the
    // copy is destroyed, which is what the check after the Step reads.
    sw::Handle<PanelA> copyHandle = copy;
    // Both entries on the stack are called PanelA, so the name fits either. The top one, the copy,
    // is the one that goes, and the original stays active.
    manager->Hide<PanelA>();
    Step();
    EXPECT_FALSE(copyHandle);
    EXPECT_EQ(Stack(*manager), "PanelA");
    EXPECT_TRUE(a->gameObject()->activeSelf());
    // The original comes back, which shows that the copy did not take its place among the reusable
    // panels.
    EXPECT_EQ(manager->Show<PanelA>(), a);
}

TEST_F(PanelStackTest, ACopyThatHidItselfIsDroppedFromTheStackOnceGone) {
    manager->Show<PanelA>();
    // The stack is "PanelA PanelA" until the copy hides, and the Step lets its destruction finish.
    // The dismissal below must then act on the original, leaving PanelB alone.
    manager->Show<PanelA>({}, ShowType::Duplicate)->Hide();
    Step();
    manager->Show<PanelB>({}, ShowType::DissmissCurrent);  // would otherwise reach for the dead copy
    EXPECT_EQ(Stack(*manager), "PanelB");
}

TEST_F(PanelStackTest, HideOfAPanelNotOnTopIsRefusedAndAnEmptyStackSaysNothing) {
    manager->Hide<PanelA>();
    EXPECT_TRUE(errors.empty());

    PanelA* a = manager->Show<PanelA>();
    // PanelB was not even created here. The top is compared by name, and a mismatch reports one
    // error and changes nothing.
    manager->Hide<PanelB>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "[Menu] PanelB is not in current activing!");
    EXPECT_EQ(Stack(*manager), "PanelA");
    EXPECT_TRUE(a->gameObject()->activeSelf());
}

TEST_F(PanelStackTest, BackClosesTheTopWhenItAllowsAndShowsTheOneBelow) {
    // Children() marks an inactive object with a minus, so "PanelA -PanelB" says that PanelA is
    // visible again and PanelB is hidden but kept.
    struct Case {
        const char* name;
        bool sealedOnTop;
        const char* stackAfter;
        const char* childrenAfter;
    } cases[] = {
        {"top allows", false, "PanelA", "PanelA -PanelB"},
        {"top refuses", true, "PanelA Sealed", "PanelA Sealed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // Back on an empty stack must return quietly, as it does when the player presses it with
        // nothing open.
        manager->Back();  // empty: nothing
        manager->Show<PanelA>();
        if (c.sealedOnTop)
            manager->Show<Sealed>();
        else
            manager->Show<PanelB>({}, ShowType::PauseCurrent);
        manager->Back();
        EXPECT_EQ(Stack(*manager), c.stackAfter);
        EXPECT_EQ(Children(*manager->gameObject()), c.childrenAfter);
    }
}

TEST_F(PanelStackTest, BackAfterAPanelClosedItselfNeverBringsItBack) {
    PanelA* a = manager->Show<PanelA>();
    PanelB* b = manager->Show<PanelB>();
    Sealed* s = manager->Show<Sealed>();
    // Sealed refuses Back until this flag is set. With it the panel closes like others, so the
    // stack has to look past the one that left from the middle.
    s->physicBackEnable = true;
    b->Hide();  // the middle one closes itself, under the top
    manager->Back();
    EXPECT_EQ(Stack(*manager), "PanelA");
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_FALSE(s->gameObject()->activeSelf());
    EXPECT_TRUE(a->gameObject()->activeSelf());
    // A paused panel is hidden by the stack, not by itself: it stays to come back.
    manager->Show<PanelB>({}, ShowType::PauseCurrent);
    // PanelA is inactive now just as PanelB was above, yet it keeps its entry. Being inactive is
    // therefore not enough to drop a panel from the stack.
    EXPECT_EQ(Stack(*manager), "PanelA PanelB");
    manager->Back();
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_EQ(Stack(*manager), "PanelA");
}

TEST_F(PanelStackTest, HideAllHidesEveryStackedPanelAndEmptiesTheStack) {
    PanelA* a = manager->Show<PanelA>();
    PanelB* b = manager->Show<PanelB>();
    manager->HideAll();
    EXPECT_EQ(Stack(*manager), "");
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_FALSE(manager->Activing(a));
}

TEST_F(PanelStackTest, AMissingOrWrongTemplateShowsNothingAndLeavesTheStackAlone) {
    // The two failures involve different panel classes, and Show takes the class as a template
    // argument. Lambdas that capture nothing convert to one function pointer type, so a single
    // loop can run both.
    struct Case {
        const char* name;
        Panel* (*show)(TestPanels&);
        std::string error;
        const char* children;
    } cases[] = {
        {"missing", [](TestPanels& m) -> Panel* { return m.Show<Missing>(); },
         "[Menu] Panel template not found: " STACKWAY_FIXTURES_DIR "/ui/UI/Missing", "PanelA"},
        {"no component", [](TestPanels& m) -> Panel* { return m.Show<Bare>(); }, "[Menu] Bare is not assign",
         "PanelA Bare"},  // the created object stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        PanelA* a = manager->Show<PanelA>();
        EXPECT_EQ(c.show(*manager), nullptr);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
        EXPECT_EQ(Stack(*manager), "PanelA");
        EXPECT_TRUE(a->gameObject()->activeSelf());
        EXPECT_EQ(Children(*manager->gameObject()), c.children);
        // The leftover Bare object is a child of the manager but has no panel, so it must not be
        // recorded as one for reuse.
        EXPECT_EQ(manager->panels.size(), 1u);
    }
}

// A manager that reads and builds its panels ahead, as the HUD does.
class AheadPanels : public UIPanels<AheadPanels> {
    SW_COMPONENT(AheadPanels)
protected:
    // One name of each sort: a good template, one without its panel component, and one that does
    // not exist.
    void Start() override { ReadAhead({"PanelA", "Bare", "Missing"}); }
    // The names are only queued at Start; the reading and building happen here, over the frames
    // that follow.
    void Update() override { PreloadTemplates(); }
};

TEST_F(PanelStackTest, PanelsReadAheadAreBuiltHiddenInQuietFramesAndTheirFirstShowTakesThem) {
    sw::ComponentRegistry::Register<AheadPanels>();
    auto* ahead = scene().CreateGameObject("Ahead")->AddComponent<AheadPanels>();
    // A held pointer is play: nothing is read or built meanwhile.
    sw::Input::Pointer({sw::PointerEvent::Kind::Down, {10, 10}});
    // The same 20 frames are enough for the whole job once the pointer is up, so an empty list
    // here comes from the held pointer and not from too short a wait.
    Step(20);
    EXPECT_TRUE(ahead->panels.empty());
    sw::Input::Pointer({sw::PointerEvent::Kind::Up, {10, 10}});
    Step(20);
    // A template without its panel keeps nothing built; a missing one is not built.
    EXPECT_EQ(Children(*ahead->gameObject()), "-PanelA");
    ASSERT_EQ(ahead->panels.size(), 1u);
    // Failures while reading ahead are silent, because the player has not asked for these panels
    // yet.
    EXPECT_TRUE(errors.empty());

    // Kept to prove that the first Show hands out the panel built ahead instead of building
    // another.
    Panel* built = ahead->panels[0].Get();
    EXPECT_EQ(ahead->Show<PanelA>(), built);
    EXPECT_TRUE(built->gameObject()->activeSelf());
    EXPECT_EQ(Stack(*ahead), "PanelA");
    // Those left out still say why at their show.
    EXPECT_EQ(ahead->Show<Bare>(), nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{"[Menu] Bare is not assign"});
}

TEST_F(PanelStackTest, PanelsAreMatchedByClassNameAlone) {
    PanelA* a = manager->Show<PanelA>();
    a->Hide();
    // Another class of the same name reaches the same panel; it is no elsewhere::PanelA, so none is returned.
    EXPECT_EQ(manager->Show<elsewhere::PanelA>(), nullptr);
    // The null result does not mean that nothing happened: the panel found by name was switched on
    // and put back on the stack before its type was found not to fit.
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_EQ(manager->panels.size(), 1u);
    EXPECT_EQ(Stack(*manager), "PanelA");
    EXPECT_TRUE(errors.empty());
}

}  // namespace
