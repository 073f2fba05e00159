// The facade's switches and its flag, the adapter's immediate paths, its queue
// and delayed callbacks, and the single-instance rules of both.
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "tests/game/ads/ads_fixture.h"

using sw::admediation::AdMediation;
using sw::admediation::ShowState;

// Lets a test put a callback into the adapter's queue directly, without an ad event to cause it.
struct AdsNetworkAdapterPeer {
    static void DelayCallback(AdsNetworkAdapter& a, float delay, AdsNetworkAdapter::Callback cb) {
        a.DelayCallback(delay, std::move(cb));
    }
};

namespace {

using AdsFacade = AdsFixture;

TEST_F(AdsFacade, InstanceCreatesOneFacadeWithItsAdapterAndStartsTheSdk) {
    EXPECT_FALSE(AdsManager::Initialized());
    AdsManager* m = Start();
    EXPECT_TRUE(AdsManager::Initialized());
    EXPECT_EQ(AdsManager::Instance(), m);
    EXPECT_EQ(m->gameObject()->Name(), "AdsManager");
    ASSERT_NE(m->adapter(), nullptr);
    EXPECT_EQ(m->adapter()->gameObject(), m->gameObject());
    EXPECT_EQ(AdsNetworkAdapter::Instance(), m->adapter());
    EXPECT_TRUE(AdMediation::initialized());
    EXPECT_TRUE(Logged("AdsManager"));
    EXPECT_EQ(m->adapter()->app_key.size(), 9u);

    // A second facade or adapter removes its own object and starts nothing.
    const int inits = static_cast<int>(
        std::count_if(hooked.begin(), hooked.end(), [](auto& h) { return h.first == "Init"; }));
    // The handles turn false once their object is destroyed. The facade's object is gone as soon
    // as AddComponent returns, while the adapter's is looked at only after a frame.
    sw::GameObject* other = engine->activeScene().CreateGameObject("Other");
    sw::Handle<sw::GameObject> otherHandle(other);
    other->AddComponent<AdsManager>();
    EXPECT_FALSE(otherHandle);
    sw::GameObject* stray = engine->activeScene().CreateGameObject("Stray");
    sw::Handle<sw::GameObject> strayHandle(stray);
    stray->AddComponent<AdsNetworkAdapter>();
    Frame();
    EXPECT_FALSE(strayHandle);
    // Init was counted after the first start, so an equal count means that neither duplicate
    // started the SDK again.
    EXPECT_EQ(std::count_if(hooked.begin(), hooked.end(), [](auto& h) { return h.first == "Init"; }), inits);
    EXPECT_EQ(AdsManager::Instance(), m);
    EXPECT_EQ(AdsNetworkAdapter::Instance(), m->adapter());
}

TEST_F(AdsFacade, WithNothingReadyTheCallbackRunsInsideTheCallAndALoadIsAsked) {
    AdsManager* m = Start("fill=0");
    const int loads = AdMediation::stats().interstitialLoads;
    m->ShowInterstitial(Rec("done"));
    // No frame has run since the show, so the one entry can only come from inside the call.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(m->isAdShowing);
    EXPECT_GT(AdMediation::stats().interstitialLoads, loads);
    m->ShowRewardVideo(Rec("success"), Rec("closed"));
    // A null closed callback is simply skipped, and the count of closed stays at the one from the
    // call before.
    m->ShowRewardVideo(Rec("success"), nullptr);
    EXPECT_EQ(Count("closed"), 1);
    EXPECT_EQ(Count("success"), 0);
    EXPECT_FALSE(m->isAdShowing);
    // Asking again and again requests each time but never doubles a handler.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(m->HasInters());
    EXPECT_EQ(AdMediation::events().interstitialClosed.Count(), 1u);
    EXPECT_EQ(AdMediation::events().interstitialReady.Count(), 1u);
    EXPECT_EQ(AdMediation::events().rewardedRewarded.Count(), 1u);
}

TEST_F(AdsFacade, RemovedAdsStopInterstitialsAndTheBannerButNotRewardedVideos) {
    AdsManager* m = Start();
    Frames(20);
    ASSERT_TRUE(AdMediation::Banner().visible);
    m->SetRemovedAds();
    EXPECT_EQ(sw::PreferenceStore::GetInt("NO_ADS"), 1);
    EXPECT_FALSE(AdMediation::Banner().loaded) << "SetRemovedAds destroys the banner";
    EXPECT_TRUE(m->IsRemovedAds());
    EXPECT_FALSE(m->HasInters());
    // The caller still gets its callback though no ad can show, so a game that waits for it goes
    // on.
    m->ShowInterstitial(Rec("done"));
    EXPECT_EQ(Count("done"), 1);
    EXPECT_FALSE(m->isAdShowing);
    // hooked gains an entry for each SDK call the fixture sees, so an unchanged size means that
    // neither call went through. Destroying the banner still does.
    const auto before = hooked.size();
    m->ShowBanner();
    m->HideBanner();
    EXPECT_EQ(hooked.size(), before) << "banner show and hide do not reach the SDK";
    m->DestroyBanner();
    EXPECT_EQ(hooked.back().first, "DestroyBanner");
    // Any value under the key counts.
    sw::PreferenceStore::SetString("NO_ADS", "");
    EXPECT_TRUE(m->IsRemovedAds());
    ASSERT_TRUE(m->HasRewardVideo());
    m->ShowRewardVideo(Rec("success"), Rec("closed"));
    EXPECT_TRUE(m->isAdShowing);
    Frames(80);
    EXPECT_EQ(Count("success"), 1);
    EXPECT_FALSE(m->isAdShowing);
}

TEST_F(AdsFacade, WithoutTheNetworkNothingShowsAndTheFlagEndsFalse) {
    AdsManager* m = Start();
    Frames(20);
    // Switched off only after the ads have had time to load, so the refusals below come from the
    // switch and not from an empty network.
    m->useAdNetwork = false;
    EXPECT_FALSE(m->HasInters());
    EXPECT_FALSE(m->HasRewardVideo());
    m->ShowInterstitial(Rec("done"));
    m->ShowRewardVideo(Rec("success"), nullptr);
    EXPECT_EQ(calls, (std::vector<Call>{{"done", frame, true}}));
    EXPECT_FALSE(m->isAdShowing);
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::None);
    EXPECT_TRUE(AdMediation::initialized()) << "the SDK is started all the same";
}

TEST_F(AdsFacade, ACallbackThatStartsANewShowIsEndedByTheFinishStepAfterIt) {
    AdsManager* m = Start();
    Frames(20);
    // The interstitial ends at about frame 64 and its callback starts the video, which sets
    // isAdShowing. The interstitial's own finish step then runs and clears it, so at frame 66 the
    // flag is false with a video on screen.
    m->ShowInterstitial([this, m] { m->ShowRewardVideo(Rec("success"), Rec("closed")); });
    Frames(66);
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::RewardedVideo) << "the nested show is on screen";
    EXPECT_FALSE(m->isAdShowing) << "the earlier show's finish step ran after the callback";
    // A completed view runs the finish step twice; the flag just stays false.
    Frames(70);
    // 66 and 70 frames make 136, past the video's end near 128; both callbacks arrive although the
    // flag was already false.
    EXPECT_EQ(Count("success"), 1);
    EXPECT_EQ(Count("closed"), 1);
    EXPECT_FALSE(m->isAdShowing);
}

TEST_F(AdsFacade, FocusChangesMatterOnlyDuringAnAd) {
    AdsManager* m = Start("", false);
    Frames(20);
    sw::Application::SetRunInBackground(false);
    sw::Application::NotifyFocus(false);
    EXPECT_FALSE(sw::Application::runInBackground());
    m->ShowRewardVideo(nullptr, nullptr);
    ASSERT_TRUE(m->isAdShowing);
    // During an ad, losing the focus turns runInBackground on and regaining it turns it off again;
    // the change before the ad left it alone.
    sw::Application::NotifyFocus(false);
    EXPECT_TRUE(Logged("OnApplicationFocus: focus=False, isAdShowing=True"));
    EXPECT_TRUE(sw::Application::runInBackground());
    sw::Application::NotifyFocus(true);
    EXPECT_TRUE(Logged("OnApplicationFocus: focus=True, isAdShowing=True"));
    EXPECT_FALSE(sw::Application::runInBackground());
    int focusLines = 0;
    // rfind from position 0 matches only at the start of a line. Three focus changes were sent but
    // two lines are expected, as the one before the ad logs nothing.
    for (const auto& l : logs) focusLines += l.rfind("OnApplicationFocus", 0) == 0 ? 1 : 0;
    EXPECT_EQ(focusLines, 2);
}

TEST_F(AdsFacade, TheQueueRunsEverythingQueuedInTheSameStepWithoutBlocking) {
    AdsManager* m = Start();
    AdsNetworkAdapter& a = *m->adapter();
    // A callback that queues another: both run in this frame, in order.
    AdsNetworkAdapterPeer::DelayCallback(a, 0, [this, &a] {
        calls.push_back({"first", frame, true});
        AdsNetworkAdapterPeer::DelayCallback(a, 0, Rec("second"));
    });
    EXPECT_TRUE(calls.empty()) << "delay 0 goes through the queue";
    Frame();
    // Delay 0 waits for the next frame, but that frame drains the queue until it is empty, taking
    // in second, which was added while first ran.
    EXPECT_EQ(calls, (std::vector<Call>{{"first", 1, true}, {"second", 1, true}}));
}

TEST_F(AdsFacade, ADelayedCallbackCountsRealTimeWhenTheGameIsStopped) {
    AdsManager* m = Start();
    // A timeScale of 0 stops game time, so only a delay counted in real time can run out.
    engine->time().timeScale = 0;
    AdsNetworkAdapterPeer::DelayCallback(*m->adapter(), 2.5f, Rec("late"));
    // This one falls due during the first wait and has to pass with nothing to call.
    AdsNetworkAdapterPeer::DelayCallback(*m->adapter(), 1.0f, nullptr);
    Frames(159);  // 2.48 s
    EXPECT_EQ(Count("late"), 0);
    // 161 frames are 2.52 s, just past the 2.5 s delay.
    Frames(2);
    EXPECT_EQ(Count("late"), 1);
}

TEST_F(AdsFacade, ADestroyedFacadeTakesItsHandlersAlongAndTheNextReadStartsAfresh) {
    AdsManager* m = Start();
    Frames(20);
    m->ShowRewardVideo(Rec("success"), Rec("closed"));
    // Destroyed in the middle of the video: the handlers must be gone at once, since the SDK still
    // goes on to end the ad.
    sw::DestroyImmediate(m->gameObject());
    EXPECT_FALSE(AdsManager::Initialized());
    EXPECT_EQ(AdMediation::events().rewardedClosed.Count(), 0u);
    Frames(80);  // the video ends with nobody to tell
    EXPECT_TRUE(calls.empty());
    AdsManager* fresh = AdsManager::Instance();
    EXPECT_NE(fresh->adapter(), nullptr);
    // The new facade subscribes its own handler, and a count of 1 shows that none was left from
    // the old one.
    EXPECT_EQ(AdMediation::events().rewardedClosed.Count(), 1u);
}

}  // namespace
