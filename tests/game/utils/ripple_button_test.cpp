// RippleButton: ButtonBase's behaviour on its edge cases, its authored fields,
// and the ripple (where it starts, how it spreads and fades, what stops it).
#include "game/utils/ripple_button.h"

#include "engine/ui/ui_system.h"
#include "game/progress/player_data.h"
#include "game/utils/utility_components.h"
#include "tests/game/ui/ui_fixture.h"

namespace {

// Target for a click authored in a template. Hit is registered by name in SetUp, because the JSON
// can refer to the method only by its string.
class RippleProbe : public sw::Behaviour {
    SW_COMPONENT(RippleProbe)
public:
    int hits = 0;
    void Hit() { ++hits; }
};

class RippleTest : public UiFixture {
protected:
    // Restart in the base fixture calls this override, so each row of a table gets a new engine, a
    // new button and an empty record. A pointer to the earlier button is dead after that.
    void SetUp() override {
        UiFixture::SetUp();
        RegisterUtilityComponents();
        sw::ComponentRegistry::Register<RippleProbe>().Method("Hit", &RippleProbe::Hit);
        // The audio source sits on an object that is also named "Button". The text "sound:Button"
        // in the expected strings is that object's name, not the ripple button's.
        AddSoundPlayer();
        // A 200 x 100 button in the middle of a 720 x 1280 screen at one pixel per unit:
        // screen x 260..460, y 590..690.
        sw::GameObject* canvas = scene().CreateGameObject("Canvas");
        canvas->AddComponent<sw::Canvas>();
        sw::GameObject* go = scene().CreateGameObject("Button", canvas->transform());
        go->AddComponent<sw::RectTransform>()->sizeDelta = {200, 100};
        go->AddComponent<sw::Image>();
        button = go->AddComponent<RippleButton>();
        button->onClick.AddListener([this] { said.push_back("click"); });
        Step();
    }
    std::string Said() const {
        std::string out;
        for (auto& s : said) out += (out.empty() ? "" : " ") + s;
        return out;
    }
    // Both positions are set to the same point, so the event describes a pointer that has not
    // moved since it was pressed.
    sw::PointerEventData At(float x, float y) {
        sw::PointerEventData e;
        e.position = e.pressPosition = {x, y};
        return e;
    }
    // Returns null when no ripple is running. The layout is refreshed on each call, so ask again
    // after a step to get the disc's present rectangle.
    const sw::UIElement* Disc() {
        sw::Image* d = button->ripple();
        return d ? sw::UI::Refresh().Find(d->gameObject()) : nullptr;
    }
    float Scale() const { return button->transform()->localScale().x; }
    RippleButton* button = nullptr;
};

TEST_F(RippleTest, ClicksFollowTheButtonRules) {
    enum Between { Nothing, Reenable, Reset };
    struct Case {
        const char* name;
        bool interactable, invokeOnce, playSoundClick;
        Between between;
        const char* said;
    } cases[] = {
        {"plain, twice: the sound before each click", true, false, true, Nothing,
         "sound:Button click sound:Button click"},
        {"not interactable", false, false, true, Nothing, ""},
        {"once", true, true, true, Nothing, "sound:Button click"},
        {"once, re-enabled", true, true, true, Reenable, "sound:Button click sound:Button click"},
        {"once, reset", true, true, true, Reset, "sound:Button click sound:Button click"},
        {"no click sound", true, false, false, Nothing, "click click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        button->interactable = c.interactable;
        button->invokeOnce = c.invokeOnce;
        button->playSoundClick = c.playSoundClick;
        // The handler is called directly, without the event system, so only the button's own rules
        // decide whether a click counts.
        button->OnPointerClick(At(360, 640));
        // With invokeOnce the second click is dropped, unless the button was switched off and on
        // or its invoke state was reset in between. Either one allows exactly one more sound and
        // click.
        if (c.between == Reenable) {
            button->SetEnabled(false);
            button->SetEnabled(true);
        } else if (c.between == Reset) {
            button->ResetInvokeState();
        }
        button->OnPointerClick(At(360, 640));
        EXPECT_EQ(Said(), c.said);
    }
}

TEST_F(RippleTest, PressesScaleLikeTheButton) {
    // The held scale of the short press is halfway to the full 1.05: after two frames the growth
    // stands at three sixths, so 1 + 0.05 * 3 / 6 = 1.025.
    struct Case {
        const char* name;
        bool interactable;
        int framesHeld;
        bool offWhileHeld;
        float held, released;
        bool ripples;
    } cases[] = {
        {"short press", true, 2, false, 1 + 0.05f * 3 / 6, 1, true},
        {"not interactable", false, 5, false, 1, 1, false},
        {"switched off while held", true, 30, true, 1.05f, 1.05f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        button->interactable = c.interactable;
        button->OnPointerDown(At(300, 600));
        // The ripple exists as soon as the press handler returns, before a frame has run; a button
        // that is not interactable starts none.
        EXPECT_EQ(button->ripple() != nullptr, c.ripples);
        Step(c.framesHeld);
        EXPECT_NEAR(Scale(), c.held, 1e-5f);
        // Switching interactable off makes the button ignore the release, so the scale stays at
        // 1.05 and does not return to 1.
        if (c.offWhileHeld) button->interactable = false;
        button->OnPointerUp(At(300, 600));
        // No frame runs between the release and this check, so the scale must jump back at once.
        // The three frames after it show that no leftover press animation moves it again.
        EXPECT_NEAR(Scale(), c.released, 1e-5f);
        Step(3);
        EXPECT_NEAR(Scale(), c.released, 1e-5f);
    }
}

TEST_F(RippleTest, RippleSpreadsFromThePressPointOverTheButtonAndFades) {
    button->rippleTime = 0.5f;            // 30 frames
    button->OnPointerDown(At(280, 600));  // near the upper-left corner
    // Releasing straight away puts the scale back to 1 before anything is measured. Otherwise the
    // growing button would carry the disc's centre away from the press point.
    button->OnPointerUp(At(280, 600));
    ASSERT_NE(Disc(), nullptr);
    // Both starting values lie outside what a real frame can give, so the strict comparisons also
    // hold for the first frame.
    float lastSize = -1, lastAlpha = 2;
    // The ripple lasts 0.5 s * 60 = 30 frames. It is checked during the first 29, and the single
    // step after the loop must remove it.
    for (int i = 0; i < 29; ++i) {
        Step();
        const sw::UIElement* e = Disc();
        ASSERT_NE(e, nullptr) << "frame " << i;
        EXPECT_NEAR(e->rect.Center().x, 280, 1e-3);
        EXPECT_NEAR(e->rect.Center().y, 600, 1e-3);
        EXPECT_GT(e->rect.w, lastSize);
        EXPECT_LT(button->ripple()->color.a, lastAlpha);
        // Clipped to the button, never drawn beside it.
        EXPECT_EQ(e->clip, (sw::Rect{260, 590, 200, 100}));
        lastSize = e->rect.w;
        lastAlpha = button->ripple()->color.a;
    }
    // By the end it reaches the farthest corner (440 px right, 90 px down ≈ 183.6 px away).
    EXPECT_GT(lastSize, 2 * 183.0f * 0.99f);
    Step();
    EXPECT_EQ(button->ripple(), nullptr);

    // A second press starts afresh, with one holder. (Held, the disc would grow
    // with the button about the button's centre.)
    button->OnPointerDown(At(450, 680));
    button->OnPointerUp(At(450, 680));
    Step();
    ASSERT_NE(Disc(), nullptr);
    EXPECT_NEAR(Disc()->rect.Center().x, 450, 1e-3);
    // The first ripple's holder must not stay behind beside the second one, or children would pile
    // up with each press.
    EXPECT_EQ(button->transform()->childCount(), 1);
}

TEST_F(RippleTest, TapsThroughTheHitTesterReachTheButtonPastItsRipple) {
    scene().CreateGameObject("EventSystem")->AddComponent<sw::EventSystem>();
    std::vector<sw::PointerEvent> pending;
    // Events wait in the list until the next frame begins and are then cleared, so each is
    // delivered once. The callback refers to locals of this test, so the runner must not be
    // stepped after the body ends.
    runner->AddBeforeFrame([&](double) {
        for (auto& e : pending) sw::Input::Pointer(e);
        pending.clear();
    });
    // The second tap lands one frame after the first was released, at the same spot. A ripple
    // image that caught pointer events itself would swallow it, and the second click would be
    // missing.
    for (int tap = 0; tap < 2; ++tap) {
        pending = {{sw::PointerEvent::Kind::Down, {300, 620}, 0}};
        Step();
        EXPECT_NE(button->ripple(), nullptr);
        pending = {{sw::PointerEvent::Kind::Up, {300, 620}, 0}};
        Step();
    }
    EXPECT_EQ(Said(), "sound:Button click sound:Button click");
}

TEST_F(RippleTest, DisablingTheButtonStopsTheRipple) {
    button->OnPointerDown(At(360, 640));
    Step(2);
    button->SetEnabled(false);
    // Disabling removes the ripple within the call. The 60 frames after enabling again show that
    // it does not resume.
    EXPECT_EQ(button->ripple(), nullptr);
    button->SetEnabled(true);
    Step(60);
    EXPECT_EQ(button->ripple(), nullptr);
    // The press was never released, so this also requires that its scale animation is gone, not
    // only the ripple's tweens.
    EXPECT_EQ(sw::Tweens::ActiveCount(), 0);
}

TEST_F(RippleTest, TemplatesAuthorTheButtonFieldsTooAndCopiesKeepThem) {
    sw::Template tpl;
    tpl.path = "inline";
    tpl.json = sw::Json::parse(R"({
      "name": "Row", "components": [{"type": "RippleProbe"}],
      "children": [{"name": "Buy", "components": [{"type": "RippleButton", "invokeOnce": true, "activeScale": 1.2,
                     "playSoundClick": false, "rippleTime": 0.25, "rippleColor": "#ff000080",
                     "onClick": [{"target": ".", "method": "Hit"}]}]}]
    })");
    sw::GameObject* row = sw::Instantiate(tpl, scene().Find("Canvas")->transform());
    ASSERT_NE(row, nullptr) << (sw::Resources::LastError() ? sw::Resources::LastError()->ToString() : "");
    // This copies the live row and not the template, so the fields and the click listener have to
    // survive cloning as well as loading.
    sw::GameObject* copy = sw::Instantiate(row);
    for (sw::GameObject* r : {row, copy}) {
        auto* buy = r->transform()->Find("Buy")->gameObject()->GetComponent<RippleButton>();
        ASSERT_NE(buy, nullptr);
        EXPECT_TRUE(buy->invokeOnce);
        EXPECT_FLOAT_EQ(buy->activeScale, 1.2f);
        EXPECT_FLOAT_EQ(buy->rippleTime, 0.25f);
        EXPECT_FLOAT_EQ(buy->rippleColor.r, 1);
        buy->OnPointerClick(At(0, 0));
        buy->OnPointerClick(At(0, 0));
        // Two clicks give one hit because invokeOnce was authored. The hit must land on the probe
        // of the same row: if the copy's listener still pointed at the original, the copy's probe
        // would stay at 0.
        EXPECT_EQ(r->GetComponent<RippleProbe>()->hits, 1);
    }
    // The authored buttons have their click sound off, and the fixture's own button, the one that
    // notes "click", was not touched.
    EXPECT_EQ(Said(), "");
}

}  // namespace
