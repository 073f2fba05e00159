// Swipe recognition: one finger pressed and released, dominant axis, minimum
// distance, screen y downwards; pinches and cancels are not swipes.
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace sw::test {
namespace {

// A gesture: pointer events in order (D down, M move, U up, C cancel), with pointer ids.
struct GestureCase {
    // Becomes the test's name suffix, so it has to be unique within the suite and made of letters
    // and digits.
    const char* name;
    std::vector<PointerEvent> events;
    // nullopt means the gesture must yield no swipe at all, which is checked apart from yielding a
    // wrong one.
    std::optional<SwipeDirection> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const GestureCase& c, std::ostream* os) {
    *os << c.name;
}

// The id defaults to 0, so one-finger cases leave it out and only the pinches number their
// pointers.
PointerEvent D(float x, float y, int id = 0) {
    return {PointerEvent::Kind::Down, {x, y}, id};
}
PointerEvent M(float x, float y, int id = 0) {
    return {PointerEvent::Kind::Move, {x, y}, id};
}
PointerEvent U(float x, float y, int id = 0) {
    return {PointerEvent::Kind::Up, {x, y}, id};
}
PointerEvent C(float x, float y, int id = 0) {
    return {PointerEvent::Kind::Cancel, {x, y}, id};
}

class Swipes : public ::testing::TestWithParam<GestureCase> {};

// minDistance 40 here: the backend's pixel ratio times the dp threshold.
TEST_P(Swipes, OneFingerPressedAndReleased) {
    // The input state is static and shared by every test, so each case starts from a reset before
    // setting its own threshold.
    Input::Reset();
    Input::recognizer().minDistance = 40;
    Input::BeginFrame();
    for (const auto& e : GetParam().events) Input::Pointer(e);
    if (GetParam().expected) {
        ASSERT_EQ(Input::swipes().size(), 1u);
        EXPECT_EQ(Input::swipes()[0], *GetParam().expected);
    } else {
        // The streamed text is evaluated only when the check fails, so element 0 is not read from
        // an empty list.
        EXPECT_TRUE(Input::swipes().empty()) << SwipeName(Input::swipes()[0]);
    }
    // Each gesture ends with its pointers lifted or cancelled, so none may still count as held.
    EXPECT_FALSE(Input::pointerDown());
    // A new frame drops the swipes of the last one; without it the size check further down would
    // count both gestures.
    Input::BeginFrame();
    EXPECT_TRUE(Input::swipes().empty());
    // Whatever came before, the next plain swipe is recognised.
    for (const auto& e : {D(100, 100), M(100, 30), U(100, 30)}) Input::Pointer(e);
    // The follow-up travels 70 up against a threshold of 40, so it fails only if a pinch, cancel
    // or stray release left state behind.
    ASSERT_EQ(Input::swipes().size(), 1u);
    EXPECT_EQ(Input::swipes()[0], SwipeDirection::Up);
}

// Offsets are release minus press: (95,40) from (100,100) gives -5 across and -60 down, so y
// dominates, passes 40 and reads as Up. TooShort moves just 20 on each axis, and OutAndBack ends 5
// away on each.
INSTANTIATE_TEST_SUITE_P(
    Gestures, Swipes,
    ::testing::Values(
        GestureCase{"TowardTopIsUp", {D(100, 100), M(95, 40), U(95, 40)}, SwipeDirection::Up},
        GestureCase{"TowardBottomIsDown", {D(100, 100), M(110, 160), U(110, 160)}, SwipeDirection::Down},
        GestureCase{"Right", {D(100, 100), U(160, 130)}, SwipeDirection::Right},
        GestureCase{"Left", {D(100, 100), M(40, 80), U(40, 80)}, SwipeDirection::Left},
        GestureCase{"TooShort", {D(100, 100), M(80, 80), U(80, 80)}, std::nullopt},
        // The release decides: out past the threshold and back is a tap, not a swipe.
        GestureCase{"OutAndBack", {D(100, 100), M(100, 20), U(105, 95)}, std::nullopt},
        GestureCase{"CancelledAfterTheThreshold", {D(100, 100), M(100, 20), C(100, 20)}, std::nullopt},
        GestureCase{
            "PinchSecondFingerDown",
            {D(100, 100, 1), D(200, 200, 2), M(60, 40, 1), M(260, 300, 2), U(60, 40, 1), U(260, 300, 2)},
            std::nullopt},
        GestureCase{"PinchFirstFingerLiftsLast",
                    {D(100, 100, 1), D(200, 200, 2), U(200, 200, 2), M(100, 20, 1), U(100, 20, 1)},
                    std::nullopt},
        GestureCase{"UpWithoutDown", {U(100, 20)}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Directions, OneTableNamesThemAll) {
    for (SwipeDirection d :
         {SwipeDirection::Up, SwipeDirection::Down, SwipeDirection::Left, SwipeDirection::Right}) {
        SwipeDirection back = SwipeDirection::Up;
        // The returned flag matters for Up, since `back` already holds that value before the call.
        ASSERT_TRUE(SwipeFromName(SwipeName(d), back));
        EXPECT_EQ(back, d);
    }
    // Starts at Left so that a failed lookup that still wrote its output would show; names are
    // matched with their case, so "Up" is refused.
    SwipeDirection untouched = SwipeDirection::Left;
    EXPECT_FALSE(SwipeFromName("Up", untouched));
    EXPECT_FALSE(SwipeFromName("", untouched));
    EXPECT_EQ(untouched, SwipeDirection::Left);
}

TEST(Keys, WentDownLastsOneFrameAndNamesResolve) {
    Input::Reset();
    Input::BeginFrame();
    Input::PressKey(Key::Space);
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    // Held state outlives the frame that saw the press and ends only with the release, while the
    // went-down flag is gone after BeginFrame.
    EXPECT_TRUE(Input::GetKey(Key::Space));
    Input::ReleaseKey(Key::Space);
    EXPECT_FALSE(Input::GetKey(Key::Space));
    EXPECT_EQ(KeyFromName("Up"), Key::Up);
    EXPECT_EQ(KeyFromName("w"), Key::W);
    EXPECT_EQ(KeyFromName("Tab"), Key::Tab);
    EXPECT_EQ(KeyFromName("f1"), Key::None);
}

}  // namespace
}  // namespace sw::test
