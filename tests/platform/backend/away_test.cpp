// Going away during an ad: the ad's focus handler keeps the game running in the
// background, so the pause does not take it; outside an ad it does.
#include <gtest/gtest.h>

#include "platform/backend/backend.h"
#include "tests/game/ads/ads_fixture.h"

namespace {

class AwayDuringAnAd : public AdsFixture {
protected:
    void TearDown() override {
        sw::SetAppPaused(false, "test over");
        AdsFixture::TearDown();
    }
    // What a backend does when the player leaves or comes back.
    static void Away(bool away) {
        sw::Application::NotifyFocus(!away);
        sw::SetAppPaused(away, away ? "page hidden" : "page shown");
    }
};

TEST_F(AwayDuringAnAd, TheGameRunsOnAndOtherwiseStandsStill) {
    AdsManager* m = Start("", false);
    Frames(20);
    m->ShowRewardVideo(nullptr, nullptr);
    ASSERT_TRUE(m->isAdShowing);
    Away(true);
    EXPECT_FALSE(sw::AppPaused());
    EXPECT_TRUE(Logged("not paused (page hidden): an ad is on show and runs in the background"));
    Away(false);
    EXPECT_FALSE(sw::Application::runInBackground());
    sw::admediation::AdMediation::Close();
    Frames(5);
    ASSERT_FALSE(m->isAdShowing);
    Away(true);
    EXPECT_TRUE(sw::AppPaused());
    Away(false);
    EXPECT_FALSE(sw::AppPaused());
}

}  // namespace
