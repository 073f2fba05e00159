// A gamepad as keys: each press goes down once, a held button or stick steps
// once, and letting go releases the key.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "platform/gl/front_end.h"

namespace sw::gl {
namespace {

GamepadState With(bool GamepadState::*button) {
    GamepadState pad;
    pad.*button = true;
    return pad;
}
GamepadState Stick(float x, float y) {
    GamepadState pad;
    pad.stickX = x;
    pad.stickY = y;
    return pad;
}

TEST(GamepadKeys, EachButtonGoesDownOncePerPressAndUpWhenLetGo) {
    const struct {
        const char* name;
        GamepadState pad;
        Key key;
    } cases[] = {
        {"d-pad up", With(&GamepadState::up), Key::Up},
        {"d-pad right", With(&GamepadState::right), Key::Right},
        {"stick up", Stick(0, -0.9f), Key::Up},
        {"stick left", Stick(-0.9f, 0.1f), Key::Left},
        {"A", With(&GamepadState::a), Key::Enter},
        {"B", With(&GamepadState::b), Key::Escape},
        {"Y", With(&GamepadState::y), Key::Tab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Reset();
        GamepadKeys keys;
        auto frame = [&keys](const GamepadState& pad) {
            Input::BeginFrame();
            keys.Feed(pad);
        };
        frame(c.pad);
        EXPECT_TRUE(Input::GetKeyDown(c.key));
        frame(c.pad);  // still held: no repeat
        EXPECT_FALSE(Input::GetKeyDown(c.key));
        EXPECT_TRUE(Input::GetKey(c.key));
        frame({});
        EXPECT_FALSE(Input::GetKey(c.key));
        frame(c.pad);  // a new press goes down again
        EXPECT_TRUE(Input::GetKeyDown(c.key));
    }
    Input::Reset();
}

TEST(GamepadKeys, AStickInsideTheDeadZoneIsNoArrow) {
    Input::Reset();
    GamepadKeys keys;
    Input::BeginFrame();
    keys.Feed(Stick(0.3f, -0.3f));
    for (Key k : {Key::Up, Key::Down, Key::Left, Key::Right}) EXPECT_FALSE(Input::GetKey(k));
    Input::Reset();
}

}  // namespace
}  // namespace sw::gl
