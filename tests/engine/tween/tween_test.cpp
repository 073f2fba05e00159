// Tween curves, durations counted in fixed steps, kills, shakes and chained completions.
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "tests/engine/core/recorder.h"

namespace sw::test {
namespace {

// Runs tweens on a real engine in fixed steps of 1/60 s and checks what they wrote, when they
// completed and which are still active. Each case builds objects in the active scene, starts
// tweens on them and then advances with Frames, so times turn into exact counts: 1 s is 60 frames
// and 0.1 s is 6. Completions are seen through callbacks that write to locals captured by
// reference. The ease curves are checked apart, straight through EvaluateEase with no engine.
constexpr double kStep = 1.0 / 60;

struct EaseCase {
    Ease ease;
    float t, expected;
};

class EaseCurve : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseCurve, MapsProgress) {
    EXPECT_NEAR(EvaluateEase(GetParam().ease, GetParam().t), GetParam().expected, 1e-5f);
}

// OutCirc is sqrt(1 - (t - 1)^2), so 0.2 gives sqrt(1 - 0.64) = 0.6. InExpo is 2^(10(t - 1)), so
// 0.9 gives 2^-1 = 0.5; at 0 that formula alone would give about 0.001, well outside the
// tolerance, so the exact 0 has to be a case of its own. Default at 0.5 gives 0.75, the value of 1
// - (1 - t)^2, which is also the OutQuad curve.
INSTANTIATE_TEST_SUITE_P(
    Curves, EaseCurve,
    ::testing::Values(EaseCase{Ease::Linear, 0.25f, 0.25f}, EaseCase{Ease::Linear, 1, 1},
                      EaseCase{Ease::OutCirc, 0, 0}, EaseCase{Ease::OutCirc, 0.5f, 0.8660254f},
                      EaseCase{Ease::OutCirc, 0.2f, 0.6f}, EaseCase{Ease::OutCirc, 1, 1},
                      EaseCase{Ease::InExpo, 0, 0}, EaseCase{Ease::InExpo, 0.5f, 0.03125f},
                      EaseCase{Ease::InExpo, 0.9f, 0.5f}, EaseCase{Ease::InExpo, 1, 1},
                      EaseCase{Ease::Default, 0.5f, 0.75f}, EaseCase{Ease::OutQuad, 0.25f, 0.4375f}));

class Tweening : public ::testing::Test {
protected:
    void SetUp() override { Log::SetStderr(false); }
    void TearDown() override { Log::SetStderr(true); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kStep);
    }
    GameObject* Make(const char* name, Vec3 pos = {}) {
        auto* go = engine.activeScene().CreateGameObject(name);
        go->transform()->SetPosition(pos);
        return go;
    }
    // Declared before the engine so that it is destroyed after it: recorders in the scene are
    // handed its address.
    Journal journal;
    Engine engine;
};

TEST_F(Tweening, TimedMoveFollowsItsEaseAndCompletesOnTheLastStep) {
    auto* go = Make("A");
    int completedAt = 0;
    Tweens::Move(go->transform(), {6, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] {
        completedAt = static_cast<int>(engine.time().frameCount);
    });
    // A quarter of the way: 15 of 60 steps, linear, over 6 units is 1.5. The next 44 bring the
    // count to 59, one short of the end, so a completion that came a step early would show.
    Frames(15);
    EXPECT_NEAR(go->transform()->position().x, 1.5f, 1e-4f);
    Frames(44);
    EXPECT_EQ(completedAt, 0);
    Frames(1);
    EXPECT_EQ(completedAt, 60);
    EXPECT_EQ(go->transform()->position(), (Vec3{6, 0, 0}));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweening, SpeedBasedDurationIsMeasuredWhenTheDelayEnds) {
    auto* go = Make("A");
    int completedAt = 0;
    Tween tw =
        Tweens::Move(go->transform(), {10, 0, 0}, 5).SetSpeedBased().SetDelay(0.5f).SetEase(Ease::Linear);
    tw.OnComplete([&] { completedAt = static_cast<int>(engine.time().frameCount); });
    Frames(15);
    EXPECT_EQ(tw.Duration(), 0);              // not started: the distance is not known yet
    go->transform()->SetPosition({5, 0, 0});  // moved during the delay: 5 units left at 5 u/s
    // Frame 31 in all, one past the 30 of the delay, so the tween has started and measured its
    // distance from where the object stands now. Measured at creation, it would have been 10 units
    // and 2 s.
    Frames(16);
    EXPECT_FLOAT_EQ(tw.Duration(), 1.0f);
    EXPECT_TRUE(tw.IsPlaying());
    Frames(58);
    EXPECT_EQ(completedAt, 0);
    Frames(1);
    EXPECT_EQ(completedAt, 90);  // 0.5 s delay + 1 s travel
}

TEST_F(Tweening, ZeroDurationHeightTweenLandsWithinTheFrameItWasCreated) {
    auto* go = Make("A", {1, 3, 2});
    auto* r = go->AddComponent<Recorder>(&journal, "r");
    float yAfterFrame = -1;
    bool chainedDone = false;
    // Creates the tween from inside an update, on frame 2 only; without the guard each later
    // update would start another.
    r->onUpdate = [&](Recorder& self) {
        if (engine.time().frameCount != 2) return;
        Tweens::MoveY(self.transform(), 0, 0).OnComplete([&] {
            // A completion may start tweens; this one finishes in the same phase.
            Tweens::Scale(self.transform(), 2.0f, 0).OnComplete([&] { chainedDone = true; });
        });
    };
    // Samples the height late in the same frame, before another frame could hide a tween that
    // landed late. The -1 it starts from means that no sample was taken.
    auto late = engine.OnPhase(FramePhase::LateFrame).Connect([&] {
        if (engine.time().frameCount == 2) yAfterFrame = go->transform()->position().y;
    });
    Frames(2);
    EXPECT_EQ(yAfterFrame, 0);
    EXPECT_TRUE(chainedDone);
    EXPECT_EQ(go->transform()->position(), (Vec3{1, 0, 2}));
    EXPECT_EQ(go->transform()->localScale(), (Vec3{2, 2, 2}));
}

TEST_F(Tweening, TweenDiesWithItsTarget) {
    auto* go = Make("A");
    auto* r = go->AddComponent<Recorder>(&journal, "r");
    int writes = 0;
    bool completed = false;
    Tweens::Float(r, 0, 1, 1, [&](float) { ++writes; }).OnComplete([&] { completed = true; });
    auto move = Tweens::Move(go->transform(), {1, 1, 1}, 1).OnComplete([&] { completed = true; });
    Frames(10);
    int writesBefore = writes;
    EXPECT_GT(writesBefore, 0);
    // Frames 10, 11 and 71 matter here: the writes so far, the one last write on the frame of the
    // Destroy, and a point past the 60 frames both tweens would have needed. Losing the target
    // ends a tween without its completion, so the flag must still be false.
    Destroy(go);  // deferred: the tweens still run this frame, then never again
    Frames(1);
    EXPECT_EQ(writes, writesBefore + 1);
    Frames(60);
    EXPECT_EQ(writes, writesBefore + 1);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweening, ShakeMovesAwayAndEndsOnItsStartRotation) {
    auto* go = Make("A");
    // A start other than identity, so that a shake ending on zero rotation instead of its own
    // start would fail the last check.
    go->transform()->SetLocalEulerAngles({0, 45, 0});
    Quat start = go->transform()->localRotation();
    float largest = 0;
    bool done = false;
    Tweens::ShakeRotation(go->transform(), 0.5f, {0, 0, 30}, 10, 90, true).OnComplete([&] { done = true; });
    // 30 frames are the whole 0.5 s. The rotation is compared with the start after each one, as
    // the final pose alone can't tell a shake from no motion at all.
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        largest = std::max(largest, Quat::Angle(start, go->transform()->localRotation()));
    }
    EXPECT_GT(largest, 5.0f);
    EXPECT_LE(largest, 30.5f);
    EXPECT_TRUE(done);
    EXPECT_LT(Quat::Angle(start, go->transform()->localRotation()), 1e-3f);
}

TEST_F(Tweening, WithLessMotionAShakeStaysStillButTakesItsTime) {
    Application::SetReduceMotion(true);
    auto* go = Make("A");
    const Quat start = go->transform()->localRotation();
    float largest = 0;
    int doneAt = -1;
    // The callback can't know the loop's frame, so it writes 0 as a mark and the loop puts its own
    // count in place of it. Still -1 after 40 frames means that it did not complete, which fails
    // the check for 25 as well.
    Tweens::ShakeRotation(go->transform(), 0.5f, {0, 0, 30}, 10, 90, true).OnComplete([&] { doneAt = 0; });
    for (int i = 1; i <= 40 && doneAt < 0; ++i) {
        Frames(1);
        largest = std::max(largest, Quat::Angle(start, go->transform()->localRotation()));
        if (doneAt == 0) doneAt = i;
    }
    // Switched back before the checks, so the setting is not left on for the tests that follow.
    Application::SetReduceMotion(false);
    EXPECT_LT(largest, 1e-3f);
    EXPECT_GE(doneAt, 25) << "the shake's half second, as with motion";
}

TEST_F(Tweening, KillWithCompletionWritesTheEndAndRunsTheCallback) {
    auto* go = Make("A");
    int completions = 0;
    Tweens::Scale(go->transform(), 3.0f, 1).OnComplete([&] { ++completions; });
    Tweens::LocalMoveY(go->transform(), 4, 1).OnComplete([&] { ++completions; });
    Frames(5);
    // No frame runs between the kill and the checks, so the end values and both callbacks must
    // come from within the call. The 60 frames after it go past the tweens' natural end, to catch
    // a second completion.
    EXPECT_EQ(Tweens::Kill(go->transform(), true), 2);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(go->transform()->localScale(), (Vec3{3, 3, 3}));
    EXPECT_EQ(go->transform()->localPosition().y, 4);
    Frames(60);
    EXPECT_EQ(completions, 2);
}

// Finished tweens are recycled for new ones; a handle someone still holds must
// keep reading its own finished tween, not the next one started.
TEST_F(Tweening, HeldHandleOfAFinishedTweenIsNotReusedByTheNextTween) {
    auto* a = Make("A");
    auto* b = Make("B");
    Tween held = Tweens::Move(a->transform(), {1, 0, 0}, 0.1f);
    for (int i = 0; i < 4; ++i) Tweens::Move(a->transform(), {2, 0, 0}, 0.1f);  // unheld: recycled
    // Past the 6 frames that 0.1 s takes, so all five tweens on A have finished and the four
    // without a handle are free for reuse.
    Frames(10);
    EXPECT_FALSE(held.IsActive());
    int completions = 0;
    Tween next = Tweens::MoveY(b->transform(), 5, 1).SetEase(Ease::Linear);
    next.OnComplete([&] { ++completions; });
    // With `next` these make five new tweens, as many as have just finished, so that a state
    // wrongly freed while `held` still refers to it would be taken up again. They last 2 s and are
    // still running when `next` completes.
    for (int i = 0; i < 4; ++i) Tweens::Scale(b->transform(), 2.0f, 2);
    EXPECT_FALSE(held.IsActive());
    EXPECT_TRUE(next.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 5);
    Frames(30);
    EXPECT_NEAR(b->transform()->position().y, 2.5f, 1e-4f);  // a recycled state starts clean
    EXPECT_EQ(a->transform()->position(), (Vec3{2, 0, 0}));
    Frames(30);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(b->transform()->position().y, 5);
}

}  // namespace
}  // namespace sw::test
