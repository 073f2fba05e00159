// The pressable button: what a click fires and sounds, invoke-once, the press
// animation, and authored click bindings.
#include "engine/ui/ui_system.h"
#include "game/progress/player_data.h"
#include "tests/game/ui/ui_fixture.h"

namespace {

// A component with a bindable method, for authored click bindings.
class ClickProbe : public sw::Behaviour {
    SW_COMPONENT(ClickProbe)
public:
    // Counted per instance, which lets the copy test tell whose probe a binding reached.
    int hits = 0;
    void Hit() { ++hits; }
};

// Gives each test one button whose listener writes "click" into `said`, the same list that
// receives "sound:Button" when the click sound plays. Comparing the joined list therefore checks
// the order of sound and callback as well as their number.
class ButtonTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Makes the type and its method known by name; the inline template refers to both as
        // strings, so this must come before it is instantiated.
        sw::ComponentRegistry::Register<ClickProbe>().Method("Hit", &ClickProbe::Hit);
        AddSoundPlayer();
        button = scene().CreateGameObject("Button")->AddComponent<ButtonBase>();
        button->onClick.AddListener([this] { said.push_back("click"); });
        Step();  // Start: the rest scale
    }
    // Joins entries with spaces: "sound:Button click" is two entries, the sound and then the
    // listener.
    std::string Said() const {
        std::string out;
        for (auto& s : said) out += (out.empty() ? "" : " ") + s;
        return out;
    }
    // Reading x is enough, as these tests scale all axes alike.
    float Scale() const { return button->transform()->localScale().x; }
    ButtonBase* button = nullptr;
    sw::PointerEventData pointer;
};

TEST_F(ButtonTest, AClickSoundsThenFiresUnlessTheButtonIsOffOrSpent) {
    // What happens between the two clicks of a case: nothing, switching the component off and on,
    // or an explicit reset.
    enum Between { Nothing, Reenable, Reset };
    struct Case {
        const char* name;
        bool interactable, invokeOnce, playSoundClick, soundSetting;
        Between between;
        const char* said;
    } cases[] = {
        {"plain, twice", true, false, true, true, Nothing, "sound:Button click sound:Button click"},
        {"not interactable", false, false, true, true, Nothing, ""},
        {"once", true, true, true, true, Nothing, "sound:Button click"},
        {"once, re-enabled", true, true, true, true, Reenable, "sound:Button click sound:Button click"},
        {"once, reset", true, true, true, true, Reset, "sound:Button click sound:Button click"},
        {"no click sound", true, false, false, true, Nothing, "click click"},
        {"sound setting off", true, false, true, false, Nothing, "click click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the settings below, since it replaces `button` with a new one.
        Restart();
        PlayerData::SetIsSound(c.soundSetting);
        button->interactable = c.interactable;
        button->invokeOnce = c.invokeOnce;
        button->playSoundClick = c.playSoundClick;
        button->OnPointerClick(pointer);
        // The flag records any accepted click, even on a button that is not invoke-once; a refused
        // click leaves it unset.
        EXPECT_EQ(button->invoked, c.interactable);
        if (c.between == Reenable) {
            // Switching the component off and on lets a spent invoke-once button fire again, with
            // the same result as ResetInvokeState.
            button->SetEnabled(false);
            button->SetEnabled(true);
        } else if (c.between == Reset) {
            button->ResetInvokeState();
        }
        button->OnPointerClick(pointer);
        EXPECT_EQ(Said(), c.said);
    }
}

TEST_F(ButtonTest, APressGrowsTowardItsPressedScaleAndAReleaseSnapsBack) {
    // Each step adds one 1/60 s frame; the press reaches full size after 0.1 s (6 frames).
    struct Case {
        const char* name;
        float base;
        bool interactable;
        int framesHeld;
        bool offWhileHeld;
        float held, released;
    } cases[] = {
        {"one frame", 1, true, 0, false, 1 + 0.05f / 6, 1},
        {"three frames", 1, true, 2, false, 1 + 0.05f * 3 / 6, 1},
        {"held long", 1, true, 30, false, 1.05f, 1},
        {"authored scale 2", 2, true, 30, false, 2.1f, 2},
        {"not interactable", 1, false, 5, false, 1, 1},
        {"switched off while held", 1, true, 30, true, 1.05f, 1.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        button->transform()->SetLocalScale({c.base, c.base, c.base});
        // Set by hand as well, because the frame in SetUp has already taken the rest scale from
        // the unscaled button.
        button->baseScale = {c.base, c.base, c.base};
        button->interactable = c.interactable;
        button->OnPointerDown(pointer);
        Step(c.framesHeld);
        EXPECT_NEAR(Scale(), c.held, 1e-5f);
        // Once the button is off, the release is ignored: the scale stays at 1.05 and does not
        // snap back, but the growth must still have ended.
        if (c.offWhileHeld) button->interactable = false;
        button->OnPointerUp(pointer);
        EXPECT_NEAR(Scale(), c.released, 1e-5f);
        Step(3);  // the routine is stopped: nothing grows it again
        EXPECT_NEAR(Scale(), c.released, 1e-5f);
    }
}

TEST_F(ButtonTest, ATapThroughTheEventSystemPressesAndFiresTheButtonOnce) {
    auto* canvas = scene().CreateGameObject("Canvas");
    canvas->AddComponent<sw::Canvas>();
    canvas->AddComponent<sw::EventSystem>();
    auto* go = scene().CreateGameObject("Next", canvas->transform());
    go->AddComponent<sw::RectTransform>()->sizeDelta = {300, 120};
    go->AddComponent<sw::Image>();
    auto* next = go->AddComponent<ButtonBase>();
    int fired = 0;
    next->onClick.AddListener([&] { ++fired; });
    Step();
    sw::Rect r;
    ASSERT_TRUE(sw::UI::ScreenRect(go, r));
    // The centre of the button as laid out, which is why a frame is stepped before the rectangle
    // is read.
    const sw::Vec2 at{r.x + r.w / 2, r.y + r.h / 2};
    sw::PointerEvent::Kind kind = sw::PointerEvent::Kind::Down;
    bool send = true;
    std::vector<sw::SwipeDirection> swipes;
    // Sends one pointer event at the start of the next frame whenever `send` is set, then clears
    // it. Both variables are captured by reference, so the test changes `kind` and sets `send`
    // again for the release.
    runner->AddBeforeFrame([&](double) {
        if (send) sw::Input::Pointer({kind, at, 0});
        send = false;
    });
    // Gathers swipes after every update, so one reported in any frame between press and release is
    // caught.
    auto watch = sw::Engine::Current().OnPhase(sw::FramePhase::AfterUpdate).Connect([&] {
        for (auto d : sw::Input::swipes()) swipes.push_back(d);
    });
    Step(3);
    EXPECT_GT(go->transform()->localScale().x, 1.0f);
    // Holding only animates the button; the click belongs to the release.
    EXPECT_EQ(fired, 0);
    kind = sw::PointerEvent::Kind::Up;
    send = true;
    Step();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(go->transform()->localScale().x, 1.0f);
    // Only the sound, once: this button's listener counts in `fired` and writes nothing, and the
    // button from SetUp was not touched.
    EXPECT_EQ(Said(), "sound:Button");
    // Press and release at the same point must count as a tap and not as a swipe.
    EXPECT_TRUE(swipes.empty());
}

TEST_F(ButtonTest, TheRestScaleIsTakenBeforeTheFirstFrame) {
    auto* late = scene().CreateGameObject("Late")->AddComponent<ButtonBase>();
    // Changed after the component was added but before its first frame. A rest scale read at the
    // moment of adding would be 1 and not 3.
    late->transform()->SetLocalScale({3, 3, 3});
    Step();
    EXPECT_EQ(late->baseScale.x, 3);
}

TEST_F(ButtonTest, AuthoredBindingsRunBeforeCodeCallbacksAndACopyKeepsOnlyTheAuthored) {
    sw::Template tpl;
    tpl.path = "inline";
    // The target "." leads to Row, the root that carries the ClickProbe, although the binding is
    // written on its child Buy. The click sound is off, so only the code listener writes to
    // `said`.
    tpl.json = sw::Json::parse(R"({
      "name": "Row",
      "components": [{"type": "ClickProbe"}],
      "children": [{"name": "Buy", "components": [{"type": "ButtonBase", "playSoundClick": false,
                     "onClick": [{"target": ".", "method": "Hit"}]}]}]
    })");
    sw::GameObject* row = sw::Instantiate(tpl);
    ASSERT_NE(row, nullptr) << (sw::Resources::LastError() ? sw::Resources::LastError()->ToString() : "");
    auto* probe = row->GetComponent<ClickProbe>();
    auto* buy = row->transform()->Find("Buy")->gameObject()->GetComponent<ButtonBase>();
    // Records the count at the moment it runs: "code saw 1" proves that the authored binding went
    // first, while the other order would give 0.
    buy->onClick.AddListener([&] { said.push_back("code saw " + std::to_string(probe->hits)); });
    buy->OnPointerClick(pointer);
    EXPECT_EQ(probe->hits, 1);
    EXPECT_EQ(Said(), "code saw 1");

    // Copies the live object, listeners and all attached state present, and not the template, so
    // this shows what a copy leaves behind.
    sw::GameObject* copy = sw::Instantiate(row);
    auto* copyProbe = copy->GetComponent<ClickProbe>();
    auto* copyBuy = copy->transform()->Find("Buy")->gameObject()->GetComponent<ButtonBase>();
    // listenerCount covers callbacks added in code only; the authored binding is not counted, yet
    // it still runs on the click below.
    EXPECT_EQ(copyBuy->onClick.listenerCount(), 0u);
    copyBuy->OnPointerClick(pointer);
    EXPECT_EQ(copyProbe->hits, 1);  // the copy's binding points into the copy
    EXPECT_EQ(probe->hits, 1);
}

TEST_F(ButtonTest, ARemovedListenerIsNoLongerCalledAndTheOthersKeepTheirOrder) {
    const auto second = button->onClick.AddListener([this] { said.push_back("second"); });
    button->onClick.AddListener([this] { said.push_back("third"); });
    EXPECT_TRUE(button->onClick.RemoveListener(second));
    // An id that has already been removed is reported with false and leaves the remaining
    // listeners alone.
    EXPECT_FALSE(button->onClick.RemoveListener(second));
    button->OnPointerClick(pointer);
    // "click" was added in SetUp and comes first; "third" moves up without changing its place
    // relative to it.
    EXPECT_EQ(Said(), "sound:Button click third");
}

// Callbacks that change the list while a click runs them: what was listed when the
// click began is called, and a callback whose event goes away mid-click is not freed.
TEST(ClickEventTest, CallbacksChangingTheListWhileAClickRuns) {
    struct Case {
        const char* name;
        // Lists "a", "b" and "c" on `e`, the one named `first` doing `act` when it runs.
        void (*act)(ClickEvent*& e, ClickEvent::ListenerId b, std::vector<std::string>& said);
        // The first click runs the list as it stood at the start, so "b" is still called after "a"
        // removes it; the change shows in the second click.
        const char* firstClick;
        const char* secondClick;  // empty when the event is gone
    };
    const Case cases[] = {
        {"removes a later one", [](ClickEvent*& e, ClickEvent::ListenerId b, auto&) { e->RemoveListener(b); },
         "a b c", "a c"},
        {"adds one",
         [](ClickEvent*& e, auto, auto& said) { e->AddListener([&said] { said.push_back("d"); }); }, "a b c",
         "a b c d"},
        {"rebinds all",
         [](ClickEvent*& e, auto, auto& said) {
             // The outer click still goes on to "b" and "c" from its own list, while the event
             // already counts one listener.
             e->RemoveAllListeners();
             e->AddListener([&said] { said.push_back("new"); });
             EXPECT_EQ(e->listenerCount(), 1u);
         },
         "a b c", "new"},
        {"clicks again",
         [](ClickEvent*& e, auto, auto& said) {
             said.push_back("(");
             // The nested click runs the full list inside the brackets, then the outer one resumes
             // with its remaining "b" and "c".
             e->Invoke();  // "a" acts once only: see below
             said.push_back(")");
         },
         "a ( a b c ) b c", "a b c"},
        {"destroys the event",
         [](ClickEvent*& e, auto, auto&) {
             delete e;
             // `e` is a reference to the loop's pointer, so null tells the loop that the event is
             // gone.
             e = nullptr;
         },
         "a b c", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> said;
        auto* e = new ClickEvent;
        // Filled in only after "a" is registered. "a" captures it by reference and so sees the
        // real id by the time a click runs.
        ClickEvent::ListenerId b = 0;
        bool acted = false;
        e->AddListener([&, tag = std::string("a")] {
            said.push_back(tag);
            // std::exchange returns the old value while setting the flag, so the act happens on
            // the first call alone. Without it, "clicks again" would recurse without end and "adds
            // one" would add another on the second click.
            if (!std::exchange(acted, true)) c.act(e, b, said);
            EXPECT_EQ(tag, "a");  // its capture outlives whatever the act did
        });
        b = e->AddListener([&said] { said.push_back("b"); });
        e->AddListener([&said] { said.push_back("c"); });
        auto join = [&said] {
            std::string out;
            for (auto& s : said) out += (out.empty() ? "" : " ") + s;
            // Emptied on each reading, so the second click is compared by itself.
            said.clear();
            return out;
        };
        e->Invoke();
        EXPECT_EQ(join(), c.firstClick);
        // Nothing is left to click or delete when the act destroyed the event; in the other cases
        // the loop deletes it at the end.
        if (!e) continue;
        e->Invoke();
        EXPECT_EQ(join(), c.secondClick);
        delete e;
    }
}

}  // namespace
