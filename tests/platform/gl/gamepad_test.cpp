// A gamepad as keys: each press goes down once, a held stick steps once, and
// letting go releases the key.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "platform/gl/front_end.h"

namespace sw::gl {
namespace {

TEST(GamepadKeys, EachPressGoesDownOnceAndTheStickStepsLikeTheDpad) {
    Input::Reset();
    GamepadKeys keys;
    auto frame = [&keys](GamepadState pad) {
        Input::BeginFrame();
        keys.Feed(pad);
    };
    GamepadState stick;
    stick.stickY = -0.9f;
    frame(stick);
    EXPECT_TRUE(Input::GetKeyDown(Key::Up));
    frame(stick);  // still held: no second step
    EXPECT_FALSE(Input::GetKeyDown(Key::Up));
    EXPECT_TRUE(Input::GetKey(Key::Up));
    stick.stickY = -0.3f;  // inside the dead zone
    frame(stick);
    EXPECT_FALSE(Input::GetKey(Key::Up));

    const struct {
        bool GamepadState::*button;
        Key key;
    } buttons[] = {
        {&GamepadState::right, Key::Right}, {&GamepadState::a, Key::Enter}, {&GamepadState::b, Key::Escape}};
    for (const auto& b : buttons) {
        GamepadState pad;
        pad.*b.button = true;
        frame(pad);
        EXPECT_TRUE(Input::GetKeyDown(b.key));
        frame({});
        EXPECT_FALSE(Input::GetKey(b.key));
    }
    Input::Reset();
}

}  // namespace
}  // namespace sw::gl
