// SDK event orderings through the real facade and adapter, the network reporting
// from its own thread: which caller callbacks run, how often, in which frame and
// on which thread, and isAdShowing afterwards. Then a soak of scripted views.
#include <chrono>
#include <random>

#include "tests/game/ads/ads_fixture.h"

using sw::admediation::AdMediation;
using sw::admediation::ShowState;

namespace {

struct Row {
    const char* name;
    const char* adsText;  // on top of the fixture's quick network
    std::function<void(AdsFixture&, AdsManager&)> act;
    std::vector<std::pair<std::string, int>> expected;  // callback, frame counted from the show call
};

class AdsOrderings : public AdsFixture {
public:
    using AdsFixture::Frame;
    using AdsFixture::Frames;
    using AdsFixture::Rec;
};

TEST_F(AdsOrderings, EachOrderingRunsTheRightCallbacksOnceOnTheMainThread) {
    // Ad lengths 1 s (64 frames); an interstitial offers its close after 0.5 s.
    const Row rows[] = {
        {"reward then close",
         "",
         [](AdsFixture& f, AdsManager& m) {
             auto& t = static_cast<AdsOrderings&>(f);
             m.ShowRewardVideo(t.Rec("success"), t.Rec("closed"));
             t.Frames(80);
         },
         {{"success", 64}, {"closed", 64}}},
        {"close then reward",
         "reward=after",
         [](AdsFixture& f, AdsManager& m) {
             auto& t = static_cast<AdsOrderings&>(f);
             m.ShowRewardVideo(t.Rec("success"), t.Rec("closed"));
             t.Frames(80);
         },
         {{"closed", 64}, {"success", 64}}},
        {"close without reward",
         "",
         [](AdsFixture& f, AdsManager& m) {
             auto& t = static_cast<AdsOrderings&>(f);
             m.ShowRewardVideo(t.Rec("success"), t.Rec("closed"));
             t.Frames(32);
             AdMediation::Close();
             t.Frames(80);
         },
         {{"closed", 33}}},
        {"rewarded show failed",
         "fail=1",
         [](AdsFixture& f, AdsManager& m) {
             auto& t = static_cast<AdsOrderings&>(f);
             m.ShowRewardVideo(t.Rec("success"), t.Rec("closed"));
             t.Frames(80);
         },
         {{"closed", 1}}},
        // One ad at a time: the second finds nothing available and closes at once,
        // inside its call; the first keeps its own callbacks.
        {"a second show before the first closes",
         "",
         [](AdsFixture& f, AdsManager& m) {
             auto& t = static_cast<AdsOrderings&>(f);
             m.ShowRewardVideo(t.Rec("success1"), t.Rec("closed1"));
             t.Frames(16);
             m.ShowRewardVideo(t.Rec("success2"), t.Rec("closed2"));
             t.Frames(80);
         },
         {{"closed2", 16}, {"success1", 64}, {"closed1", 64}}},
        {"interstitial closed",
         "",
         [](AdsFixture& f, AdsManager& m) {
             auto& t = static_cast<AdsOrderings&>(f);
             m.ShowInterstitial(t.Rec("done"));
             t.Frames(40);
             AdMediation::Close();
             t.Frames(80);
         },
         {{"done", 41}}},
        {"interstitial show failed",
         "fail=1",
         [](AdsFixture& f, AdsManager& m) {
             auto& t = static_cast<AdsOrderings&>(f);
             const int loads = AdMediation::stats().interstitialLoads;
             m.ShowInterstitial(t.Rec("done"));
             t.Frames(80);
             EXPECT_GT(AdMediation::stats().interstitialLoads, loads) << "a new interstitial is asked for";
         },
         {{"done", 1}}},
        // Opened, started, ended, rewarded and closed all arrive before one frame.
        {"several events between two frames",
         "",
         [](AdsFixture& f, AdsManager& m) {
             auto& t = static_cast<AdsOrderings&>(f);
             m.ShowRewardVideo(t.Rec("success"), t.Rec("closed"));
             t.Frame(2.0);
             t.Frames(4);
         },
         {{"success", 1}, {"closed", 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        AdsManager* m = Start(row.adsText);
        Frames(20);  // both kinds loaded
        ASSERT_TRUE(m->HasRewardVideo());
        ASSERT_TRUE(m->HasInters());
        const int64_t base = frame;
        row.act(*this, *m);
        std::vector<Call> want;
        for (const auto& [name, rel] : row.expected) want.push_back({name, base + rel, true});
        EXPECT_EQ(calls, want);
        EXPECT_FALSE(m->isAdShowing);
        EXPECT_EQ(AdMediation::Showing().kind, ShowState::Kind::None);
        EXPECT_EQ(EventsOffTheSdkThread(), std::vector<std::string>{});
        // A fresh engine and network for the next row.
        engine.reset();
        AdMediation::Shutdown();
        engine = std::make_unique<sw::Engine>();
        now = 0;
        frame = 0;
        hooked.clear();
    }
}

// 1,000 scripted views: random kinds, early closes and show failures.
TEST_F(AdsOrderings, SoakOfAThousandViewsPaysEachCompletedViewOnce) {
    AdsManager* m = Start("fill=0.8,fail=0.15,latency=0.1,video=0.5,inter=0.5,close=0.25", true, 77);
    std::mt19937 rng(2024);
    struct View {
        bool rewarded = false, onScreen = false, closeEarly = false;
        int success = 0, closed = 0, done = 0;
    };
    std::vector<View> views(1000);
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE("view " + std::to_string(i));
        View& v = views[i];
        v.rewarded = rng() % 3 != 0;
        // Wait for an ad, never for ever: asking requests one.
        for (int waited = 0; !(v.rewarded ? m->HasRewardVideo() : m->HasInters()); ++waited) {
            ASSERT_LT(waited, 64 * 30) << "no ad became ready";
            Frame();
        }
        if (v.rewarded)
            m->ShowRewardVideo([&v] { ++v.success; }, [&v] { ++v.closed; });
        else
            m->ShowInterstitial([&v] { ++v.done; });
        v.onScreen = AdMediation::Showing().kind != ShowState::Kind::None;
        v.closeEarly = v.onScreen && rng() % 3 == 0;
        const int closeAt = 1 + static_cast<int>(rng() % 24);  // before the 32-frame end
        for (int f = 0; m->isAdShowing || AdMediation::Showing().kind != ShowState::Kind::None; ++f) {
            ASSERT_LT(f, 64 * 10) << "a callback was lost";
            if (v.closeEarly && f == closeAt) AdMediation::Close();
            Frame();
        }
    }
    Frames(64);  // anything late would land now
    int completed = 0, early = 0, failed = 0, interstitials = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        const View& v = views[i];
        SCOPED_TRACE("view " + std::to_string(i));
        if (v.rewarded) {
            EXPECT_EQ(v.closed, 1);
            EXPECT_EQ(v.success, v.onScreen && !v.closeEarly ? 1 : 0);
            completed += v.success;
        } else {
            EXPECT_EQ(v.done, 1);
            ++interstitials;
        }
        failed += v.onScreen ? 0 : 1;
        early += v.closeEarly ? 1 : 0;
    }
    EXPECT_GT(completed, 300);
    EXPECT_GT(early, 100);
    EXPECT_GT(failed, 50);
    EXPECT_GT(interstitials, 200);
    EXPECT_EQ(EventsOffTheSdkThread(), std::vector<std::string>{});
}

// On the real clock the SDK thread delivers while the main thread shows and
// drains: the stored callbacks and the queue are shared for real (the thread
// sanitizer build checks the locking here).
TEST_F(AdsOrderings, OnTheRealClockEveryViewStillEndsOnceOnTheMainThread) {
    std::string error;
    auto n = sw::admediation::ParseAdsSpec(
        "fill=1,latency=0,fail=0.3,video=0.002,inter=0.002,close=0,retry=0,pacing=0", error);
    ASSERT_TRUE(n) << error;
    AdMediation::Configure(*n,
                           {sw::admediation::Delivery::Thread, sw::admediation::ClockKind::Real, 3, true});
    AdsManager* m = AdsManager::Instance();
    struct View {
        bool rewarded = false;
        int success = 0, closed = 0;
        bool offMain = false;
    };
    std::vector<View> views(300);
    size_t next = 0;
    // The current view is over once its close has run and the SDK shows nothing. Not
    // isAdShowing: a completed view's success callback clears it before its close
    // arrives, and on the real clock the two may come in different frames.
    auto over = [&] {
        return next == 0 ||
               (views[next - 1].closed > 0 && AdMediation::Showing().kind == ShowState::Kind::None);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (over() && next < views.size()) {
            View& v = views[next];
            v.rewarded = next % 2 == 0;
            if (v.rewarded ? m->HasRewardVideo() : m->HasInters()) {
                ++next;
                auto note = [this, &v](int View::*counter) {
                    return [this, &v, counter] {
                        ++(v.*counter);
                        v.offMain = v.offMain || std::this_thread::get_id() != mainThread;
                    };
                };
                if (v.rewarded)
                    m->ShowRewardVideo(note(&View::success), note(&View::closed));
                else
                    m->ShowInterstitial(note(&View::closed));
            }
        }
        if (next == views.size() && over()) break;
        engine->Frame(0.001);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int i = 0; i < 50; ++i) {  // anything late lands now
        engine->Frame(0.001);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(next, views.size()) << "ads stopped coming";
    ASSERT_TRUE(over()) << "a callback was lost";
    EXPECT_FALSE(m->isAdShowing);
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE("view " + std::to_string(i));
        EXPECT_EQ(views[i].closed, 1);
        EXPECT_LE(views[i].success, views[i].rewarded ? 1 : 0);
        EXPECT_FALSE(views[i].offMain);
    }
}

}  // namespace
