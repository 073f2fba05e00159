// Arrow keys and WASD move the board only while no panel covers it.
#include <gtest/gtest.h>

#include "engine/resources/component_registry.h"
#include "game/gameplay/swipe_control.h"
#include "tests/engine/ui/ui_fixture.h"

namespace sw::test {
namespace {

class MoveProbe : public Behaviour {
    SW_COMPONENT(MoveProbe)
public:
    void Up() { ++ups; }
    int ups = 0;
};

class SwipeKeys : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The swipe handler below refers to its method by the name "Up", so the method is
        // registered before the handler is set.
        ComponentRegistry::Register<MoveProbe>().Method("Up", &MoveProbe::Up);
        GameObject* go = engine.activeScene().CreateGameObject("Board");
        probe = go->AddComponent<MoveProbe>();
        control = go->AddComponent<SwipeControl>();
        control->onSwipeUp = {probe, "Up"};
        engine.Frame(1.0 / 60);
    }
    // The key is down for one frame and released before returning, so a later call makes a new
    // press. The result is the increase, not the running total.
    int UpsAfterKey() {
        const int before = probe->ups;
        Input::BeginFrame();
        Input::PressKey(Key::Up);
        engine.Frame(1.0 / 60);
        Input::ReleaseKey(Key::Up);
        return probe->ups - before;
    }
    MoveProbe* probe = nullptr;
    SwipeControl* control = nullptr;
};

// The middle of the 1080 x 1920 canvas is (540, 960). The button ends at (240, 160) and leaves it
// free; the panel covers it until it is hidden.
TEST_F(SwipeKeys, CountOnlyWhileNothingCoversTheMiddleOfTheScreen) {
    EXPECT_EQ(UpsAfterKey(), 1) << "bare board";
    Widget("TopButton", canvas, 40, 40, 200, 120);
    EXPECT_EQ(UpsAfterKey(), 1) << "a HUD button away from the board";
    GameObject* panel = Widget("Panel", canvas, 0, 0, 1080, 1920);
    EXPECT_EQ(UpsAfterKey(), 0) << "a full-screen panel";
    panel->SetActive(false);
    EXPECT_EQ(UpsAfterKey(), 1) << "the panel hidden again";
}

}  // namespace
}  // namespace sw::test
