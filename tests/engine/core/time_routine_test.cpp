// The frame clock, routines and delayed calls, above all with the time scale at 0.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "tests/engine/core/recorder.h"

namespace sw::test {
namespace {

// Sixty frames make one second of real time; the frame numbers expected below all follow from
// this.
constexpr double kStep = 1.0 / 60;

class Clocks : public ::testing::Test {
protected:
    void SetUp() override { Log::SetStderr(false); }
    void TearDown() override { Log::SetStderr(true); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kStep);
    }
    // Each call makes a new object, so a case can disable or destroy one owner without touching
    // the routines of another.
    Recorder* Owner() {
        return engine.activeScene().CreateGameObject("Owner")->AddComponent<Recorder>(&journal, "o");
    }
    int Frame() const { return static_cast<int>(const_cast<Engine&>(engine).time().frameCount); }
    // Declared before the engine and so destroyed after it: a Recorder that notes a callback while
    // the engine is torn down still has a journal to write to.
    Journal journal;
    Engine engine;
};

TEST_F(Clocks, ScaledTimeFollowsTimeScaleAndRealTimeDoesNot) {
    engine.time().timeScale = 0.5f;
    Frames(60);
    const Time& t = engine.time();
    EXPECT_EQ(t.frameCount, 60);
    EXPECT_FLOAT_EQ(t.deltaTime, 0.5f / 60);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 1.0f / 60);
    EXPECT_NEAR(t.time, 0.5, 1e-9);
    EXPECT_NEAR(t.realtimeSinceStartup, 1.0, 1e-9);
}

struct WaitCase {
    const char* name;
    Wait wait;
    int resumesAtFrame;  // 0: never within 180 frames
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class RoutineWaits : public Clocks, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaits, ResumeOnTheirOwnClockWithTimeScaleZero) {
    engine.time().timeScale = 0;
    Recorder* owner = Owner();
    int resumedAt = 0;
    // The first call hands back the wait under test and the second records the frame. If the wait
    // never ends, resumedAt keeps its 0, which is what the table expects for that case.
    StartRoutine(owner, [&, step = 0]() mutable -> Wait {
        if (step++ == 0) return GetParam().wait;
        resumedAt = Frame();
        return Wait::Done();
    });
    // Three real seconds, well past the longest wait, so a 0 means the scaled clock stood still
    // and not that the run was too short.
    Frames(180);
    EXPECT_EQ(resumedAt, GetParam().resumesAtFrame);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoutineWaits,
                         ::testing::Values(WaitCase{"Frame", Wait::Frame(), 1},
                                           WaitCase{"RealtimeOneSecond", Wait::Realtime(1.0), 60},
                                           WaitCase{"ScaledSecondsNeverPass", Wait::Seconds(0.5), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clocks, ScaledWaitCountsScaledTime) {
    engine.time().timeScale = 2;
    int resumedAt = 0;
    StartRoutine(Owner(), [&, step = 0]() mutable -> Wait {
        if (step++ == 0) return Wait::Seconds(1.0);
        resumedAt = Frame();
        return Wait::Done();
    });
    Frames(60);
    // At double speed each frame adds 2/60 of a scaled second, so one second is reached after 30
    // frames.
    EXPECT_EQ(resumedAt, 30);
}

TEST_F(Clocks, ARoutineKeepsItsOwnStateFromStepToStep) {
    std::vector<int> seen;
    StartRoutine(Owner(), [&, n = 0]() mutable -> Wait {
        seen.push_back(++n);
        return n < 4 ? Wait::Frame() : Wait::Done();
    });
    // More frames than needed: one step runs at the start and three in frames, and the spare
    // frames show that nothing is called after Done.
    Frames(6);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Clocks, RoutineStopsWithItsOwner) {
    for (bool destroy : {false, true}) {
        Recorder* owner = Owner();
        int steps = 0;
        // This routine never finishes by itself, so only the loss of its owner can hold the count.
        StartRoutine(owner, [&]() -> Wait {
            ++steps;
            return Wait::Frame();
        });
        Frames(3);
        EXPECT_EQ(steps, 4);  // the first step runs inside StartRoutine
        if (destroy) {
            // The owner pointer is dead from here on, which is why only the other branch enables
            // it again below.
            engine.DestroyImmediate(owner->gameObject());
        } else {
            owner->SetEnabled(false);
        }
        Frames(3);
        if (!destroy) owner->SetEnabled(true);  // a stopped routine stays stopped
        Frames(3);
        EXPECT_EQ(steps, 4) << (destroy ? "destroyed" : "disabled");
    }
}

TEST_F(Clocks, DelayedCallsOnRealOrScaledTimeWithTimeScaleZero) {
    engine.time().timeScale = 0;
    int realAt = 0, scaledAt = 0;
    // The last argument picks the clock: true counts real time, false scaled time.
    Tweens::DelayedCall(
        1.0f, [&] { realAt = Frame(); }, true);
    Tweens::DelayedCall(
        1.0f, [&] { scaledAt = Frame(); }, false);
    bool floatDone = false;
    Tweens::Float(nullptr, 0, 1, 0.5f, nullptr).SetUpdate(true).OnComplete([&] { floatDone = true; });
    Frames(120);
    EXPECT_EQ(realAt, 60);
    EXPECT_EQ(scaledAt, 0);
    EXPECT_TRUE(floatDone);
    engine.time().timeScale = 1;
    Frames(60);
    // The scaled call gained nothing in the first 120 frames; its second starts to count once the
    // scale is 1, so it fires at 120 + 60.
    EXPECT_EQ(scaledAt, 180);
}

}  // namespace
}  // namespace sw::test

namespace sw::test {
namespace {

// What a sleeping backend may wait for: the earliest routine timer, on its own clock.
TEST_F(Clocks, TheNextRoutineTimerIsWhatAnIdleBackendWaitsFor) {
    // With no routine waiting there is no deadline, and infinity lets a caller take a minimum
    // without a special case.
    EXPECT_EQ(engine.SecondsUntilNextRoutine(), std::numeric_limits<double>::infinity());
    engine.time().timeScale = 0.5f;
    auto wait = [&](Wait w) {
        // The wait is captured by value because the second step runs after this helper has
        // returned and its parameter is gone.
        StartRoutine(Owner(), [w, n = 0]() mutable { return n++ == 0 ? w : Wait::Done(); });
    };
    wait(Wait::Realtime(1.0));
    wait(Wait::Seconds(0.4));  // 0.8 real seconds at half speed
    EXPECT_NEAR(engine.SecondsUntilNextRoutine(), 0.8, 1e-9);
    Frames(15);
    // Fifteen frames are 0.25 real seconds, which leaves 0.55 of the scaled wait and 0.75 of the
    // real one.
    EXPECT_NEAR(engine.SecondsUntilNextRoutine(), 0.8 - 0.25, 1e-6);
    engine.time().timeScale = 0;  // a scaled wait never ends: the real one decides
    EXPECT_NEAR(engine.SecondsUntilNextRoutine(), 0.75, 1e-6);
    wait(Wait::Frame());
    // A frame wait is due at the very next frame whatever the time scale, so it beats both timers
    // and the backend may not sleep at all.
    EXPECT_EQ(engine.SecondsUntilNextRoutine(), 0);
}

}  // namespace
}  // namespace sw::test
