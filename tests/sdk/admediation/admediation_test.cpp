// The simulated ad network on its own: the --ads settings, the subscription rule,
// loading, showing and closing on the virtual clock, and the thread events come from.
#include "sdk/admediation/admediation.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "engine/core/log.h"

using namespace sw::admediation;

namespace {

// Drives the simulated ad network by hand. ParseAdsSpec turns a settings string into settings or
// an error, Configure and Init start the network with them, and AdvanceTo moves its clock. Results
// are read from the polled state, the stats and the events raised. In the Network fixture, Start
// subscribes a recorder before Init, and Run moves the time in small fixed steps. The network is
// static and shared by the tests, so a run is ended with Shutdown before the next one is
// configured.
TEST(AdsSettings, ReadsSettingsAndNamesWhatIsWrong) {
    struct Case {
        const char* adsText;
        bool ok;
        const char* errorPart;  // in the message when !ok
    };
    // The limits differ by setting: close may be 0 but video must be above it, and chances go from
    // 0 to 1. A name without a value, as in "fill", is reported like a bad value.
    const Case cases[] = {
        {"", true, ""},
        {"off", true, ""},
        {"fill=0.8,latency=1.5,fail=0.1", true, ""},
        {"video=3,inter=2,close=0,retry=1,reward=after,autoclose=1", true, ""},
        {"fill=1.5", false, "fill needs a chance from 0 to 1, got \"1.5\""},
        {"fail=-0.1", false, "fail needs a chance"},
        {"latency=abc", false, "latency needs a number of seconds"},
        {"video=0", false, "video needs a number of seconds above 0"},
        {"reward=sometimes", false, "reward needs before or after"},
        {"speed=2", false, "unknown setting \"speed\""},
        {"fill", false, "fill needs a chance"},
        {"pacing=-1", false, "pacing needs a number of seconds from 0"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto n = ParseAdsSpec(c.adsText, error);
        EXPECT_EQ(n.has_value(), c.ok) << c.adsText;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.adsText << ": " << error;
            // Whatever the fault, the message must also name the option the text came from.
            EXPECT_NE(error.find("--ads"), std::string::npos) << error;
        }
    }
    std::string error;
    auto n = ParseAdsSpec("fill=0.8,latency=1.5,fail=0.1,reward=after,autoclose=0,pacing=30,grace=0", error);
    ASSERT_TRUE(n);
    EXPECT_DOUBLE_EQ(n->pacing, 30);
    EXPECT_DOUBLE_EQ(n->grace, 0);
    EXPECT_DOUBLE_EQ(n->fill, 0.8);
    EXPECT_DOUBLE_EQ(n->latency, 1.5);
    EXPECT_DOUBLE_EQ(n->fail, 0.1);
    EXPECT_TRUE(n->rewardAfterClose);
    EXPECT_EQ(n->autoClose, false);
    EXPECT_TRUE(ParseAdsSpec("off", error)->off);
}

// Both methods add to one counter, so calls shows how many subscriptions of this target were run.
struct Target {
    int calls = 0;
    void On() { ++calls; }
    void Other() { ++calls; }
};

// A subscription is identified by target and method together. Three of the four adds are accepted,
// so one Raise brings a to 2 and b to 1; RemoveTarget then drops both of a's and leaves b's.
TEST(SdkEvent, SameTargetAndMethodIsAddedOnce) {
    SdkEvent<> e;
    Target a, b;
    EXPECT_TRUE(e.Add(&a, &Target::On));
    EXPECT_FALSE(e.Add(&a, &Target::On));
    EXPECT_TRUE(e.Add(&a, &Target::Other));
    EXPECT_TRUE(e.Add(&b, &Target::On));
    e.Raise();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    e.RemoveTarget(&a);
    EXPECT_EQ(e.Count(), 1u);
}

// The SDK on the virtual clock with its delivery thread, and a recorder of what
// it reports and on which thread.
class Network : public ::testing::Test {
protected:
    // A power of two, so adding it up again and again stays exact in a double. Sixteen steps make
    // exactly 0.25, and checks right at a due time do not depend on rounding.
    static constexpr double kStep = 1.0 / 64;

    struct Seen {
        int ready = 0, interFailed = 0, interClosed = 0, interOpened = 0;
        int available = 0, rewarded = 0, rewardedClosed = 0, rewardedFailed = 0;
        // Starts true and is only ever narrowed: a single event noted on another thread makes it
        // false until the recorder is reset.
        bool offThread = true;
        std::vector<std::string> order;
        void Note(const std::string& what) {
            order.push_back(what);
            offThread = offThread && AdMediation::IsSdkThread();
        }
        void Ready() {
            ++ready;
            Note("ready");
        }
        void InterFailed(AdError) {
            ++interFailed;
            Note("interFailed");
        }
        void InterOpened() {
            ++interOpened;
            Note("interOpened");
        }
        void InterClosed() {
            ++interClosed;
            Note("interClosed");
        }
        void Available(bool a) {
            // Counts only the changes to available; a change to unavailable shows up in order
            // alone.
            available += a ? 1 : 0;
            Note(a ? "available" : "unavailable");
        }
        void Rewarded(Placement) {
            ++rewarded;
            Note("rewarded");
        }
        void RewardedClosed() {
            ++rewardedClosed;
            Note("rewardedClosed");
        }
        void RewardedFailed(AdError) {
            ++rewardedFailed;
            Note("rewardedFailed");
        }
    };

    // Starts the network with the given settings and the recorder attached. autoClose decides
    // whether an ad that has played out closes by itself or waits for Close.
    void Start(const std::string& adsText, bool autoClose = true) {
        sw::Log::SetStderr(false);
        std::string error;
        auto n = ParseAdsSpec(adsText, error);
        ASSERT_TRUE(n) << error;
        AdMediation::Configure(*n, {Delivery::Thread, ClockKind::Virtual, 9, autoClose});
        // Subscribed before Init, so that no event raised from Init onwards is missed.
        Events& e = AdMediation::events();
        e.interstitialReady.Add(&seen, &Seen::Ready);
        e.interstitialShowFailed.Add(&seen, &Seen::InterFailed);
        e.interstitialOpened.Add(&seen, &Seen::InterOpened);
        e.interstitialClosed.Add(&seen, &Seen::InterClosed);
        e.rewardedAvailabilityChanged.Add(&seen, &Seen::Available);
        e.rewardedRewarded.Add(&seen, &Seen::Rewarded);
        e.rewardedClosed.Add(&seen, &Seen::RewardedClosed);
        e.rewardedShowFailed.Add(&seen, &Seen::RewardedFailed);
        AdMediation::Init("3b7e0c9a1", {AdUnit::RewardedVideo, AdUnit::Interstitial, AdUnit::Banner});
    }
    void TearDown() override {
        AdMediation::Shutdown();
        sw::Log::SetStderr(true);
    }
    // Moves the clock on from where the last call left it. The + 0.5 rounds to the nearest whole
    // number of steps, so Run(0.25) makes 16 and Run(kStep) makes one. The tests use that single
    // step between a Close or a failed show and the check of its events.
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) {
            now += kStep;
            AdMediation::AdvanceTo(now);
        }
    }

    Seen seen;
    double now = 0;
};

TEST_F(Network, LoadsAfterTheLatencyAndRewardedVideosLoadByThemselves) {
    Start("fill=1,latency=0.5");
    AdMediation::LoadInterstitial();
    Run(0.25);
    // Half the latency has passed, so neither kind is there yet. The interstitial was asked for;
    // the rewarded video was not, and still arrives at 0.5.
    EXPECT_FALSE(AdMediation::IsInterstitialReady());
    EXPECT_FALSE(AdMediation::IsRewardedVideoAvailable());
    Run(0.25);
    EXPECT_TRUE(AdMediation::IsInterstitialReady());
    EXPECT_TRUE(AdMediation::IsRewardedVideoAvailable());
    EXPECT_EQ(seen.ready, 1);
    EXPECT_EQ(seen.available, 1);
    EXPECT_TRUE(seen.offThread) << "events come from the SDK's thread";
    // A second request while one is ready loads nothing more.
    AdMediation::LoadInterstitial();
    Run(1);
    EXPECT_EQ(seen.ready, 1);
    // The stat counts requests, not ads loaded: two calls, though ready was raised once.
    EXPECT_EQ(AdMediation::stats().interstitialLoads, 2);
}

// A main loop with nothing moving sleeps until the network's next event, never past it.
TEST_F(Network, SaysWhenItsNextEventFallsDue) {
    Start("fill=1,latency=0.5");
    AdMediation::LoadInterstitial();
    Run(0.25);
    // The load falls due at 0.5 and the clock stands at 0.25.
    EXPECT_NEAR(AdMediation::SecondsUntilDue(), 0.25, 1e-6);
    AdMediation::OnApplicationPause(true);
    EXPECT_EQ(AdMediation::SecondsUntilDue(), std::numeric_limits<double>::infinity())
        << "paused, nothing falls due";
    // The clock did not move during the pause, so the load still needs its remaining 0.25 s.
    AdMediation::OnApplicationPause(false);
    Run(0.25);
    EXPECT_TRUE(AdMediation::IsInterstitialReady());
    EXPECT_EQ(AdMediation::SecondsUntilDue(), std::numeric_limits<double>::infinity())
        << "all loaded, nothing waits";
}

TEST_F(Network, OffNeverFills) {
    Start("off");
    AdMediation::LoadInterstitial();
    AdMediation::LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
    Run(30);
    EXPECT_FALSE(AdMediation::IsInterstitialReady());
    EXPECT_FALSE(AdMediation::IsRewardedVideoAvailable());
    EXPECT_FALSE(AdMediation::Banner().loaded);
}

TEST_F(Network, AShownVideoEarnsItsRewardOnlyWhenPlayedOut) {
    Start("fill=1,latency=0.25,video=2");
    // The video is loaded at 0.25 and shown at 0.5. With video=2 it has 1 s left after the next
    // second and is over after the one that follows.
    Run(0.5);
    AdMediation::ShowRewardedVideo();
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::RewardedVideo);
    EXPECT_FALSE(AdMediation::IsRewardedVideoAvailable()) << "one ad on screen at a time";
    Run(1);
    EXPECT_NEAR(AdMediation::Showing().remaining, 1.0, 1e-9);
    Run(1);
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::None);
    EXPECT_EQ(seen.rewarded, 1);
    EXPECT_EQ(seen.rewardedClosed, 1);
    // The next one loads after the close; closed early, it earns nothing.
    Run(0.5);
    ASSERT_TRUE(AdMediation::IsRewardedVideoAvailable());
    AdMediation::ShowRewardedVideo();
    Run(1);
    // Closed after 1 of its 2 seconds: the close is counted, the reward is not.
    EXPECT_TRUE(AdMediation::Close());
    Run(kStep);
    EXPECT_EQ(seen.rewarded, 1);
    EXPECT_EQ(seen.rewardedClosed, 2);
    EXPECT_FALSE(AdMediation::Close()) << "nothing left to close";
}

TEST_F(Network, AnInterstitialClosedBeforeItOffersToClosesTheMomentItDoes) {
    // Closing is offered 1 s into the ad, long before its 5 s are up. With auto-close off, only
    // the request made by Close can end it.
    Start("fill=1,latency=0.25,inter=5,close=1", false);
    AdMediation::LoadInterstitial();
    Run(0.5);
    AdMediation::ShowInterstitial();
    Run(0.5);
    EXPECT_FALSE(AdMediation::Showing().closeAllowed);
    // True means the request was taken, although the ad is only 0.5 s old. It stays up at 0.75 s
    // and goes once 1 s is reached.
    EXPECT_TRUE(AdMediation::Close());
    Run(0.25);
    EXPECT_EQ(seen.interClosed, 0);
    Run(0.25 + kStep);
    EXPECT_EQ(seen.interClosed, 1);
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::None);
}

TEST_F(Network, AWatchedAdStaysUntilClosedWithoutAutoClose) {
    Start("fill=1,latency=0.25,video=1", false);
    Run(0.5);
    AdMediation::ShowRewardedVideo();
    Run(2);
    // The 1 s video ended a second ago but still counts as showing. Its reward is held back until
    // Close and then comes together with the close event.
    EXPECT_TRUE(AdMediation::Showing().finished);
    EXPECT_EQ(seen.rewarded, 0) << "no reward while the end card covers the game";
    EXPECT_EQ(seen.rewardedClosed, 0);
    AdMediation::Close();
    Run(kStep);
    EXPECT_EQ(seen.rewarded, 1);
    EXPECT_EQ(seen.rewardedClosed, 1);
    // Watch: this one plays to its end and closes by itself.
    Run(0.5);
    AdMediation::ShowRewardedVideo();
    Run(0.5);
    // Watch overrides the missing auto-close for this ad: called at 0.5 s, it lets the second half
    // play, and then both events arrive without a Close.
    EXPECT_TRUE(AdMediation::Watch());
    Run(0.5 + kStep);
    EXPECT_EQ(seen.rewarded, 2);
    EXPECT_EQ(seen.rewardedClosed, 2);
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::None);
}

TEST_F(Network, TheRewardComesWithTheCloseInTheOrderChosen) {
    const struct {
        const char* ads;
        bool autoClose;
        std::vector<std::string> order;
    } cases[] = {
        {"fill=1,latency=0.25,video=1", false, {"rewarded", "rewardedClosed"}},
        {"fill=1,latency=0.25,video=1,reward=after", false, {"rewardedClosed", "rewarded"}},
        {"fill=1,latency=0.25,video=1,reward=after", true, {"rewardedClosed", "rewarded"}},
    };
    for (const auto& c : cases) {
        Start(c.ads, c.autoClose);
        Run(0.5);
        AdMediation::ShowRewardedVideo();
        // Drops the events of loading. seen is emptied again at the end of a case but stays the
        // same object, which matters because the events are subscribed with its address.
        seen.order.clear();
        Run(1.5);
        if (!c.autoClose) {
            EXPECT_TRUE(AdMediation::Showing().finished) << c.ads;
            EXPECT_EQ(seen.rewarded, 0) << c.ads;
            EXPECT_TRUE(AdMediation::Close());
            Run(kStep);
        }
        // With auto-close the next video has time to load within the 1.5 s, so availability
        // changes are mixed in; only the order of these two events is compared.
        std::erase_if(seen.order,
                      [](const std::string& w) { return w != "rewarded" && w != "rewardedClosed"; });
        EXPECT_EQ(seen.order, c.order) << c.ads;
        seen = {};
        now = 0;
        AdMediation::Shutdown();
    }
}

TEST_F(Network, InterstitialsArePacedAndSparedInAFirstRunsGrace) {
    // Watched one after the other, as soon as each is ready: the times of the shows.
    auto showTimes = [this](const std::string& ads, bool firstRun) {
        std::string error;
        auto n = ParseAdsSpec(ads, error);
        // Set on the parsed settings directly, as the strings used here carry only the length of
        // the grace, not whether this is a first run.
        n->firstRun = firstRun;
        AdMediation::Configure(*n, {Delivery::Thread, ClockKind::Virtual, 9, true});
        AdMediation::Init("3b7e0c9a1", {AdUnit::Interstitial});
        std::vector<double> shows;
        // No increment here, because Run moves now, which is the fixture's own clock. The loop
        // asks for a load every 0.25 s, also while an ad is on screen.
        for (now = 0; now < 100;) {
            AdMediation::LoadInterstitial();
            if (AdMediation::IsInterstitialReady()) {
                shows.push_back(now);
                AdMediation::ShowInterstitial();
            }
            Run(0.25);
        }
        AdMediation::Shutdown();
        return shows;
    };
    const std::string ads = "fill=1,latency=0.5,fail=0,inter=5,pacing=20,grace=30";
    // Each closes after 5 s; the next is ready 20 s after that.
    EXPECT_EQ(showTimes(ads, false), (std::vector<double>{0.5, 25.5, 50.5, 75.5}));
    // The grace holds the first show back to 30, though the ad was loaded long before. From there
    // 5 s of ad and 20 s of pacing give 55 and 80.
    EXPECT_EQ(showTimes(ads, true), (std::vector<double>{30, 55, 80}));
    // With no pacing or grace the shows come at 0.5, 5.5 and so on to 95.5, which makes 20. That
    // works only if the next ad loads while one is showing; waiting 0.5 s after each close would
    // leave 19.
    EXPECT_EQ(showTimes("fill=1,latency=0.5,fail=0,inter=5,pacing=0,grace=0", true).size(), 20u);
    // Paced means not ready: a show asked for anyway fails.
    Start("fill=1,latency=0.25,fail=0,inter=1,pacing=10,grace=0");
    AdMediation::LoadInterstitial();
    Run(0.5);
    AdMediation::ShowInterstitial();
    Run(2);
    AdMediation::LoadInterstitial();
    Run(1);
    // This is 3 s after the show and 2 s after the close, so the 0.25 s latency is over but 8 s of
    // the pacing are left.
    EXPECT_FALSE(AdMediation::IsInterstitialReady());
    AdMediation::ShowInterstitial();
    Run(kStep);
    EXPECT_EQ(seen.interClosed, 1);
    EXPECT_EQ(seen.interFailed, 1);
}

TEST_F(Network, ShowFailuresAndTheOrderOfTheirEvents) {
    Start("fill=1,latency=0.25,fail=1");
    AdMediation::LoadInterstitial();
    Run(0.5);
    seen.order.clear();
    AdMediation::ShowInterstitial();
    AdMediation::ShowRewardedVideo();
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::None);
    Run(kStep);
    // A failed rewarded show first takes the availability away and then reports the failure. The
    // interstitial's event comes first because it was asked for first.
    EXPECT_EQ(seen.order, (std::vector<std::string>{"interFailed", "unavailable", "rewardedFailed"}));
    EXPECT_EQ(AdMediation::stats().showFailures, 2);
}

TEST_F(Network, PauseStopsTheAdOnScreen) {
    Start("fill=1,latency=0.25,video=1");
    Run(0.5);
    AdMediation::ShowRewardedVideo();
    Run(0.5);
    AdMediation::OnApplicationPause(true);
    Run(5);
    // The clock moved 5 s during the pause and the ad did not. After resuming, the missing 0.5 s
    // completes the 1 s video and earns the reward.
    EXPECT_NEAR(AdMediation::Showing().elapsed, 0.5, 1e-9);
    AdMediation::OnApplicationPause(false);
    Run(0.5);
    EXPECT_EQ(seen.rewarded, 1);
}

TEST_F(Network, TheSameSeedGivesTheSameRun) {
    auto run = [this] {
        // Fill and show failure are both even chances, so the list of events depends on the random
        // draws. Two runs can match only if those draws repeat.
        Start("fill=0.5,latency=0.25,fail=0.5,video=0.5,retry=0.25");
        std::vector<std::string> order;
        for (int i = 0; i < 20; ++i) {
            AdMediation::LoadInterstitial();
            if (AdMediation::IsRewardedVideoAvailable()) AdMediation::ShowRewardedVideo();
            if (AdMediation::IsInterstitialReady()) AdMediation::ShowInterstitial();
            Run(0.5);
        }
        // Takes the recorded order out before seen is reset, so the second run starts with an
        // empty recorder and the clock at 0.
        order.swap(seen.order);
        seen = {};
        now = 0;
        AdMediation::Shutdown();
        return order;
    };
    const auto first = run();
    // Two empty lists would be equal too, so the run must first be shown to produce events.
    EXPECT_GT(first.size(), 10u);
    EXPECT_EQ(run(), first);
}

}  // namespace
