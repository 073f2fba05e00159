// The ad overlay over the real facade and network: what shows when, that its
// buttons act as the viewer, and that nothing of the input reaches the game.
#include "game/ads/ad_overlay.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"
#include "tests/game/ads/ads_fixture.h"

using sw::admediation::AdMediation;
using sw::admediation::ShowState;

namespace {

// What the game would see of the input.
struct Reader : sw::Behaviour {
    SW_COMPONENT(Reader)
    int swipes = 0, keys = 0;
    void Update() override {
        swipes += static_cast<int>(sw::Input::swipes().size());
        keys += sw::Input::GetKeyDown(sw::Key::Up) ? 1 : 0;
    }
};

class AdOverlayTest : public AdsFixture {
protected:
    // The drag in the last test is placed for this size: x 270 is the middle of 540, and y 700 to
    // 300 lies within 960.
    void SetUp() override {
        AdsFixture::SetUp();
        sw::Screen::width = 540;
        sw::Screen::height = 960;
    }
    // A path that names no object fails the test and yields a default state, so callers need no
    // null check. A hidden widget must still exist; tests tell it by laidOut being false.
    sw::WidgetState State(const std::string& path) {
        sw::GameObject* go = sw::UI::FindByPath(path);
        EXPECT_NE(go, nullptr) << path;
        return go ? sw::UI::Query(sw::UI::Refresh(), go) : sw::WidgetState{};
    }
    // A press and release on the widget, delivered in the next frame.
    void Tap(const std::string& path) {
        const sw::WidgetState w = State(path);
        // A failed ASSERT leaves only this helper: the test goes on with no input sent and no
        // frame run.
        ASSERT_TRUE(w.tappable) << path << ": " << w.reason;
        sw::Input::Pointer({sw::PointerEvent::Kind::Down, w.center, 0});
        sw::Input::Pointer({sw::PointerEvent::Kind::Up, w.center, 0});
        Frame();
    }
    // Must come first in a test, as overlay is null until then. The 20 frames give the network
    // time to load, so that a show right afterwards finds an ad ready.
    AdsManager* Begin(const std::string& adsText) {
        AdsManager* m = Start(adsText, false);
        overlay = AdOverlay::Install();
        Frames(20);
        return m;
    }
    AdOverlay* overlay = nullptr;
};

TEST_F(AdOverlayTest, AnInterstitialOffersItsCloseAfterTheDelayAndAClickClosesIt) {
    AdsManager* m = Begin("inter=5");
    EXPECT_TRUE(State("AdOverlay/Banner").visible);
    EXPECT_FALSE(State("AdOverlay/Shade").laidOut);
    m->ShowInterstitial(Rec("done"));
    Frame();
    EXPECT_TRUE(State("AdOverlay/Interstitial/Card/Title").visible);
    EXPECT_EQ(State("AdOverlay/Interstitial/Card/Title").label, "ADVERTISEMENT");
    EXPECT_FALSE(State("AdOverlay/Interstitial/Card/Close").laidOut) << "no close button yet";
    EXPECT_EQ(State("AdOverlay/Interstitial/Card/CloseIn").label, "Close in 1");
    EXPECT_TRUE(sw::Engine::Current().nextFrameWanted()) << "its countdown goes on with no timer to say so";
    // With the frame above these make 33, at 64 frames a second just past the 0.5 s after which
    // the close is offered.
    Frames(32);
    Tap("AdOverlay/Interstitial/Card/Close");
    // The tap's frame only asks for the close; the callback comes one frame later.
    Frame();
    EXPECT_EQ(Count("done"), 1);
    EXPECT_FALSE(m->isAdShowing);
    EXPECT_FALSE(State("AdOverlay/Shade").laidOut);
    EXPECT_FALSE(sw::Engine::Current().nextFrameWanted());
}

TEST_F(AdOverlayTest, ClosingAVideoEarlyAsksFirstAndEarnsNothing) {
    AdsManager* m = Begin("video=4");
    m->ShowRewardVideo(Rec("success"), Rec("closed"));
    // 64 frames are one second of a 4 s video, which leaves the 3 on the label and the reward
    // unearned.
    Frames(64);
    EXPECT_EQ(State("AdOverlay/Video/Left").label, "3 s left");
    Tap("AdOverlay/Video/Close");
    EXPECT_TRUE(overlay->confirming());
    Tap("AdOverlay/Confirm/Card/Keep");
    EXPECT_FALSE(overlay->confirming());
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::RewardedVideo);
    Tap("AdOverlay/Video/Close");
    Tap("AdOverlay/Confirm/Card/Close");
    Frame();
    // Comparing the whole list also proves that success did not run, and frame pins closed to the
    // frame after the confirming tap.
    EXPECT_EQ(calls, (std::vector<Call>{{"closed", frame, true}}));
    EXPECT_FALSE(m->isAdShowing);
}

TEST_F(AdOverlayTest, AVideoWatchedToTheEndPaysAndClosesWithoutAQuestion) {
    AdsManager* m = Begin("video=1");
    m->ShowRewardVideo(Rec("success"), Rec("closed"));
    // The 1 s video ends at 64 frames, but it stays on screen until its close is tapped.
    Frames(66);
    EXPECT_EQ(State("AdOverlay/Video/Art/Text").label, "Reward earned!");
    Tap("AdOverlay/Video/Close");
    EXPECT_FALSE(overlay->confirming());
    Frame();
    EXPECT_EQ(Count("success"), 1);
    EXPECT_EQ(Count("closed"), 1);
}

// A keyboard or gamepad player closes ads by Back, or Enter on the one button.
TEST_F(AdOverlayTest, BackIsTheAdsCloseButton) {
    // Press and release go into the same frame; the second frame is there for a callback that
    // follows the close.
    auto press = [this](sw::Key k) {
        sw::Input::PressKey(k);
        sw::Input::ReleaseKey(k);
        Frame();
        Frame();
    };
    auto back = [&] { press(sw::Key::Escape); };
    AdsManager* m = Begin("inter=5,video=4");
    m->ShowInterstitial(Rec("done"));
    Frame();
    back();
    EXPECT_EQ(Count("done"), 0) << "no close offered yet";
    Frames(32);
    press(sw::Key::Enter);  // the ring is on its close, the one button
    EXPECT_EQ(Count("done"), 1);

    Frames(20);
    m->ShowRewardVideo(Rec("success"), Rec("closed"));
    Frames(64);
    back();
    EXPECT_TRUE(overlay->confirming()) << "the reward is not earned yet";
    back();
    EXPECT_FALSE(overlay->confirming());
    EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::RewardedVideo)
        << "Back on the question keeps watching";
    // One second was watched, so three remain, or 192 frames. These 256 cover a whole video, so
    // the reward is earned even if time spent on the question did not count.
    Frames(4 * 64);
    back();
    EXPECT_EQ(Count("success"), 1);
    EXPECT_EQ(Count("closed"), 1);
    EXPECT_FALSE(m->isAdShowing);
}

TEST_F(AdOverlayTest, WhileAnAdIsUpNoKeyOrSwipeReachesTheGame) {
    AdsManager* m = Begin("");
    Reader* game = engine->activeScene().CreateGameObject("Game")->AddComponent<Reader>();
    auto feed = [this] {
        // This swipe and the drag below each count as one, which makes the 2 expected without an
        // ad.
        sw::Input::Swipe(sw::SwipeDirection::Up);
        sw::Input::PressKey(sw::Key::Up);
        sw::Input::ReleaseKey(sw::Key::Up);
        // A drag across the screen.
        sw::Input::Pointer({sw::PointerEvent::Kind::Down, {270, 700}, 0});
        sw::Input::Pointer({sw::PointerEvent::Kind::Move, {270, 300}, 0});
        sw::Input::Pointer({sw::PointerEvent::Kind::Up, {270, 300}, 0});
        Frame();
    };
    // The same input is fed first with no ad up, since unchanged counts later prove something only
    // if it can reach the game at all.
    feed();
    EXPECT_EQ(game->swipes, 2) << "without an ad both swipes arrive";
    EXPECT_EQ(game->keys, 1);
    m->ShowInterstitial(nullptr);
    Frame();
    feed();
    EXPECT_EQ(game->swipes, 2);
    EXPECT_EQ(game->keys, 1);
}

}  // namespace
