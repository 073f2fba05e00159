// The player away and back: the game holds (time stopped, audio suspended) unless
// an ad on show keeps it running, and gives back what it took on return.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/render.h"
#include "platform/backend/backend.h"
#include "tests/game/ads/ads_fixture.h"

namespace {

struct SuspendLog : sw::AudioOutput {
    void Play(const sw::AudioClip&, float, bool, uint64_t) override {}
    void Stop(uint64_t) override {}
    void SetVolume(uint64_t, float) override {}
    void Suspend(bool suspended) override { calls.push_back(suspended); }
    std::vector<bool> calls;
};

class Away : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        sw::AudioOutput::Install(audio);
    }
    void TearDown() override {
        sw::SetAway(false);
        sw::AudioOutput::Install(nullptr);
        AdsFixture::TearDown();
    }
    std::shared_ptr<SuspendLog> audio = std::make_shared<SuspendLog>();
};

TEST_F(Away, HoldsTheGameAndGivesBackItsTimeScaleAndSound) {
    Start();
    Frames(20);
    sw::GetTime().timeScale = 0.5f;
    EXPECT_TRUE(sw::SetAway(true));
    EXPECT_TRUE(sw::SetAway(true)) << "a second hide changes nothing";
    EXPECT_EQ(sw::GetTime().timeScale, 0);
    EXPECT_FALSE(sw::Application::isFocused());
    EXPECT_TRUE(sw::Application::isPaused());
    EXPECT_FALSE(sw::SetAway(false));
    EXPECT_EQ(sw::GetTime().timeScale, 0.5f);
    EXPECT_TRUE(sw::Application::isFocused());
    EXPECT_EQ(audio->calls, (std::vector<bool>{true, false}));
}

TEST_F(Away, AnAdOnShowKeepsTheGameRunning) {
    AdsManager* m = Start("", false);
    Frames(20);
    m->ShowRewardVideo(nullptr, nullptr);
    ASSERT_TRUE(m->isAdShowing);
    EXPECT_FALSE(sw::SetAway(true));
    EXPECT_EQ(sw::GetTime().timeScale, 1);
    EXPECT_TRUE(sw::Application::runInBackground());
    EXPECT_FALSE(sw::SetAway(false));
    EXPECT_FALSE(sw::Application::runInBackground());
    EXPECT_TRUE(audio->calls.empty());
}

}  // namespace
