// Swipe recognition: dominant axis, minimum distance, screen y downwards, one per drag.
#include <gtest/gtest.h>

#include <optional>

#include "engine/input/input.h"

namespace sw::test {
namespace {

// The press is fixed at (100,100), so the offset of `to` from there decides the case: (160,130) is
// 60 right and 30 down, hence Right.
struct DragCase {
    const char* name;
    Vec2 to;
    std::optional<SwipeDirection> expected;
};

// Lets GoogleTest show the case name in failures rather than the bytes of the struct.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Swipes : public ::testing::TestWithParam<DragCase> {};

TEST_P(Swipes, DragFromTheCentre) {
    // Clears the shared static input state; the minimum distance is not set here, so the cases use
    // the one the recognizer holds.
    Input::Reset();
    Input::BeginFrame();
    Input::Pointer({PointerEvent::Kind::Down, {100, 100}, 0});
    Input::Pointer({PointerEvent::Kind::Move, GetParam().to, 0});
    // The factor scales the coordinates, not the offset from the press: (80,80) becomes (120,120),
    // still just 20 away on each axis, so TooShort stays short.
    Input::Pointer({PointerEvent::Kind::Move, GetParam().to * 1.5f, 0});  // a long drag is still one swipe
    Input::Pointer({PointerEvent::Kind::Up, GetParam().to * 1.5f, 0});
    if (GetParam().expected) {
        // Exactly one entry is required, although the drag sends two moves and a release.
        ASSERT_EQ(Input::swipes().size(), 1u);
        EXPECT_EQ(Input::swipes()[0], *GetParam().expected);
    } else {
        EXPECT_TRUE(Input::swipes().empty());
    }
    // Swipes belong to a single frame, so starting the next one must empty the list.
    Input::BeginFrame();
    EXPECT_TRUE(Input::swipes().empty());
}

INSTANTIATE_TEST_SUITE_P(Drags, Swipes,
                         ::testing::Values(DragCase{"TowardTopIsUp", {95, 40}, SwipeDirection::Up},
                                           DragCase{"TowardBottomIsDown", {110, 160}, SwipeDirection::Down},
                                           DragCase{"Right", {160, 130}, SwipeDirection::Right},
                                           DragCase{"Left", {40, 80}, SwipeDirection::Left},
                                           DragCase{"TooShort", {80, 80}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keys, WentDownLastsOneFrameAndNamesResolve) {
    Input::Reset();
    Input::BeginFrame();
    Input::PressKey(Key::Space);
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    Input::BeginFrame();
    // The key is still held here; only the went-down flag ends with the frame.
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    Input::ReleaseKey(Key::Space);
    EXPECT_FALSE(Input::GetKey(Key::Space));
    EXPECT_EQ(KeyFromName("Up"), Key::Up);
    EXPECT_EQ(KeyFromName("w"), Key::W);
    // An unknown name gives None instead of failing, and here the lower-case spelling is unknown.
    EXPECT_EQ(KeyFromName("tab"), Key::None);
}

}  // namespace
}  // namespace sw::test
