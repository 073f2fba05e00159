// What moves by itself between drawn frames: an animator's pose chosen by its
// authored controller, trails that follow and fade, confetti bursts; and the
// controller file's errors.
#include "engine/render/effects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

constexpr double kStep = 1.0 / 60;

// One object of each kind, stepped by an Effects as a frame's walk steps them.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineTypes();
        Resources::SetRoot(STACKWAY_ASSETS_DIR);
        controller = Resources::Load<AnimatorController>("Animators/Avatar");
        ASSERT_TRUE(controller);
        animator = scene().CreateGameObject("Skin")->AddComponent<Animator>();
        animator->controller = controller;
        trail = scene().CreateGameObject("Trail")->AddComponent<TrailRenderer>();
        confetti = scene().CreateGameObject("Confetti")->AddComponent<ParticleSystem>();
    }
    Scene& scene() { return engine.activeScene(); }
    // One drawn frame; false leaves out the object of that kind, as a hidden one is.
    Pose Frame(bool pose = true, bool follow = true, bool burst = true) {
        engine.Frame(kStep);
        effects.Begin(engine.time().unscaledTime);
        if (pose) effects.Pose(*animator);
        if (follow) effects.Follow(*trail, head);
        if (burst) effects.Burst(*confetti, {0, 0, 0});
        effects.End();
        return animator->pose();
    }
    void Run(double seconds, bool pose = true, bool follow = true, bool burst = true) {
        for (double t = 0; t < seconds; t += kStep) Frame(pose, follow, burst);
    }

    Engine engine;
    Effects effects;
    std::shared_ptr<AnimatorController> controller;
    Animator* animator = nullptr;
    TrailRenderer* trail = nullptr;
    ParticleSystem* confetti = nullptr;
    Vec3 head;
};

TEST_F(EffectsTest, TheControllerPicksTheStateAndTheAnimatorEasesIntoIt) {
    EXPECT_FLOAT_EQ(Frame().scaleY, 1) << "no parameter set: at rest";
    animator->SetBool("Idle1", true);
    animator->SetBool("Dash", true);  // listed first: wins over a breath
    Run(0.5);
    EXPECT_NEAR(animator->pose().lean, 16, 0.01f);
    EXPECT_FALSE(effects.Animating()) << "a reached hold moves no more";

    // A trigger fired as a bool changes wins; the lose slump holds.
    animator->SetBool("Dash", false);
    animator->SetTrigger("Lose");
    Frame();
    EXPECT_TRUE(effects.Animating());
    Run(1);
    EXPECT_NEAR(animator->pose().lean, -18, 0.01f);
    EXPECT_NEAR(animator->pose().scaleY, 0.8f, 0.001f);

    // A jump ends at rest, and then nothing animates.
    animator->SetTrigger("Win2");
    Run(0.45);
    EXPECT_GT(animator->pose().spin, 10);
    Run(1.5);
    EXPECT_NEAR(animator->pose().spin, 0, 0.01f) << "back from a full turn, as the motion ends";
    EXPECT_FALSE(effects.Animating());

    // Hidden for a frame: back to its default state at once when shown.
    Frame(false);
    animator->Rebind();
    EXPECT_FLOAT_EQ(Frame().lean, 0);
}

TEST_F(EffectsTest, AnAnimatorWithoutAControllerStaysAtRest) {
    animator->controller = nullptr;
    animator->SetBool("Dash", true);
    Run(0.5);
    EXPECT_FLOAT_EQ(animator->pose().lean, 0);
    EXPECT_FALSE(effects.Animating());
}

TEST_F(EffectsTest, TrailsFollowFadeAndStartAfreshAfterAJumpOrWhenHidden) {
    for (int i = 0; i < 10; ++i) {
        head.x += 0.1f;
        Frame();
    }
    ASSERT_EQ(trail->points().size(), 10u);
    EXPECT_FLOAT_EQ(trail->life().back(), 1);
    EXPECT_LT(trail->life().front(), trail->life().back());
    EXPECT_TRUE(effects.Animating());
    Run(1);  // standing still: the old points die, the head stays
    EXPECT_EQ(trail->points().size(), 1u);

    head.x += 5;  // a new level's board
    Frame();
    EXPECT_EQ(trail->points().size(), 1u);
    head.x += 0.1f;
    Frame();
    EXPECT_EQ(trail->points().size(), 2u);
    Frame(true, false);
    Frame();
    EXPECT_EQ(trail->points().size(), 1u) << "hidden for a frame: a new trail";
}

TEST_F(EffectsTest, EachPlayBurstsOnceAndHiddenConfettiAgesUnseen) {
    confetti->count = 12;
    confetti->Play();
    Frame();
    ASSERT_EQ(confetti->particles().size(), 12u);
    const float y = confetti->particles()[0].position.y;
    Run(0.2);
    EXPECT_GT(confetti->particles()[0].position.y, y) << "thrown up";
    EXPECT_EQ(confetti->particles().size(), 12u) << "the same play bursts once";

    // Hidden: it ages without moving, and is gone by the end of its life.
    const Vec3 at = confetti->particles()[0].position;
    Run(0.3, true, true, false);
    ASSERT_FALSE(confetti->particles().empty());
    EXPECT_FLOAT_EQ(confetti->particles()[0].position.y, at.y);
    Run(2, true, true, false);
    EXPECT_TRUE(confetti->particles().empty());

    // A system first seen long after its play throws nothing.
    ParticleSystem* late = scene().CreateGameObject("Late")->AddComponent<ParticleSystem>();
    late->Play();
    Run(2, true, true, false);
    effects.Begin(engine.time().unscaledTime);
    effects.Burst(*late, {});
    effects.End();
    EXPECT_TRUE(late->particles().empty());
}

class ControllerErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        RegisterEngineTypes();
    }
    void TearDown() override { Log::SetStderr(true); }
};

TEST_F(ControllerErrorTest, ErrorsNameTheField) {
    const struct {
        const char* text;
        const char* field;
        const char* message;
    } cases[] = {
        {R"([])", "", "a controller is"},
        {R"({"states": [{"name": "A", "motion": "hold"}]})", "states[0]",
         "needs a \"bool\" or a \"trigger\""},
        {R"({"states": [{"bool": "A", "motion": "wobble"}]})", "states[0].motion", "expected rest, hold"},
        {R"({"states": [{"bool": "A", "trigger": "B"}]})", "states[0].trigger", "one bool or one trigger"},
        {R"({"states": [{"bool": "A"}, {"bool": "B", "count": 0}]})", "states[1].count", "at least 1"},
        {R"({"states": [{"bool": "A", "pose": {"roll": 3}}]})", "states[0].pose.roll",
         "unknown pose channel"},
        {R"({"states": [{"bool": "A", "speed": 3}]})", "states[0].speed", "unknown field of a state"},
        {R"({"states": [{"bool": "A", "period": 0}]})", "states[0]", "above 0"},
    };
    const fs::path root = fs::temp_directory_path() / ("stackway_anim_" + std::to_string(::getpid()));
    fs::create_directories(root);
    Resources::SetRoot(root.string());
    for (const auto& c : cases) {
        std::ofstream(root / "C.json", std::ios::binary) << c.text;
        Resources::ClearCache();
        EXPECT_FALSE(Resources::Load<AnimatorController>("C")) << c.text;
        const LoadError* e = Resources::LastError();
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->field, c.field) << c.text;
        EXPECT_NE(e->message.find(c.message), std::string::npos) << c.text << ": " << e->message;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace sw
