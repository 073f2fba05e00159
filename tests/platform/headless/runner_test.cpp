// The fixed-step virtual clock: exact time, input fed before the frame, quit.
#include "platform/headless/runner.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

namespace sw::headless {
namespace {

// Logs the frame number once per swipe seen in Update, so a swipe delivered twice, late or not at
// all changes the list the test compares.
class SwipeCounter : public Behaviour {
    SW_COMPONENT(SwipeCounter)
public:
    std::vector<int64_t> swipeFrames;
    void Update() override {
        for (size_t i = 0; i < Input::swipes().size(); ++i) swipeFrames.push_back(GetTime().frameCount);
    }
};

TEST(HeadlessRunner, RunsWholeStepsOnAVirtualClockAndFeedsInputBeforeTheFrame) {
    Log::SetStderr(false);
    Application::Reset();
    HeadlessRunner runner(1.0 / 50);
    auto* counter = runner.engine().activeScene().CreateGameObject("C")->AddComponent<SwipeCounter>();
    runner.AddBeforeFrame([](double t) {
        // At 0.02 s a step, frame 10 starts at t = 0.2; the window of 0.001 either side absorbs
        // rounding and is too narrow to match a neighbouring frame.
        if (t > 0.199 && t < 0.201) Input::Swipe(SwipeDirection::Left);  // frame 10
    });
    EXPECT_EQ(runner.RunSeconds(1.0), 50);
    EXPECT_EQ(runner.RunSeconds(0.01), 1);  // a partial step is one frame
    EXPECT_EQ(runner.engine().time().frameCount, 51);
    // 51 frames of 0.02 s: the 0.01 s request moved the clock by a whole step, not by 0.01.
    EXPECT_NEAR(runner.engine().time().realtimeSinceStartup, 1.02, 1e-9);
    EXPECT_EQ(counter->swipeFrames, (std::vector<int64_t>{10}));
    Application::Quit();
    EXPECT_EQ(runner.RunFrames(5), 0);
    // The quit is application-wide state, so it is reset before other tests run in this process.
    Application::Reset();
    Log::SetStderr(true);
}

// The null renderer keeps its trail copies' buffers as trails come and go:
// each presented frame still shows exactly the trails it was given.
TEST(HeadlessBackend, PresentedTrailsFollowTheFrameAsTrailsComeAndGo) {
    HeadlessBackend backend;
    auto trail = [](float x, size_t points) {
        gl::TrailDraw d;
        for (size_t i = 0; i < points; ++i) {
            // x tells the trails apart and z numbers the points, so a mixed-up or leftover point
            // fails the comparison.
            d.points.push_back({x, 0, static_cast<float>(i)});
            d.life.push_back(1);
        }
        d.style = x > 1 ? "flame" : "ribbon";
        return d;
    };
    gl::FrameData frame;
    frame.trails.reserve(4);
    // Trail counts go 0, 2, 1, 0, 2 on one backend. The first slot goes from 3 points to 2 and
    // then 6, and from ribbon to flame, so stale contents would show.
    for (const std::vector<std::pair<float, size_t>>& shown :
         std::vector<std::vector<std::pair<float, size_t>>>{
             {}, {{1, 3}, {2, 5}}, {{3, 2}}, {}, {{4, 6}, {5, 2}}}) {
        frame.Clear();
        for (auto [x, n] : shown) frame.trails.push_back(trail(x, n));
        backend.Present(frame, {}, 0);
        const auto& got = backend.presented().trails;
        // Must stop the test on a mismatch, since the loop below indexes frame.trails by the size
        // of got.
        ASSERT_EQ(got.size(), shown.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].points, frame.trails[i].points) << i;
            EXPECT_EQ(got[i].life, frame.trails[i].life) << i;
            EXPECT_EQ(got[i].style, frame.trails[i].style) << i;
        }
    }
}

}  // namespace
}  // namespace sw::headless
