// The ad-mediation SDK stand-in: a simulated ad network behind the operations
// and events the ads adapter uses. Loads finish after a latency and fill with a
// chance; shows can fail; rewarded videos load by themselves after Init. A shown
// ad is a full-screen overlay the front end draws from Showing(), and the viewer
// acts through Close() and Watch().
//
// Threads and clocks. Events are raised from a thread of the SDK's own (Delivery
// ::Thread), or, where there are no threads, from Pump() on the main loop
// (Delivery::MainLoop). The clock is real time, or a virtual clock that the
// caller moves with AdvanceTo(): everything due by then has been delivered when
// it returns, so a headless run with a given seed is reproducible.
// Every operation may be called from any thread, including from inside an event
// handler; handlers run with no SDK lock held.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/kind.h"

namespace sw::admediation {

enum class AdUnit { RewardedVideo, Interstitial, Banner };
enum class BannerSize { Standard };  // 320 x 50
enum class BannerPosition { Top, Bottom };

struct AdError {
    int code = 0;
    std::string description;
};

struct Placement {
    std::string name = "DefaultRewardedVideo";
    std::string rewardName = "Coins";
    int rewardAmount = 1;
};

// What the network does. `off` never fills anything ("never ready").
struct NetworkSettings {
    bool off = false;
    double fill = 0.9;      // chance that a load fills, 0..1
    double latency = 1.5;   // seconds a load takes
    double fail = 0.02;     // chance that a show fails, 0..1
    double video = 15;      // length of a rewarded video, seconds
    double inter = 5;       // length of an interstitial, seconds
    double closeDelay = 2;  // an interstitial offers its close button after this
    double retry = 5;       // a rewarded video that did not fill is asked again after this
    // Pacing, as mediation services do on their side: no interstitial is ready
    // until `pacing` seconds after the last one closed, nor in the first `grace`
    // seconds of a first run.
    double pacing = 45;
    double grace = 60;
    bool firstRun = false;  // not a setting: the boot tells whether the player's store was new
    // A played-out video reports "rewarded" as its end card closes: just before
    // "closed", or just after it (some networks do).
    bool rewardAfterClose = false;
    // An ad closes itself once played out; otherwise it waits for Close().
    // Unset: the front end's default (headless yes, window and browser no).
    std::optional<bool> autoClose;
};

// "off", or comma-separated settings: fill=0.8,latency=1.5,fail=0.1,video=15,
// inter=5,close=2,retry=5,pacing=45,grace=60,reward=before|after,autoclose=0|1. An empty text keeps
// the defaults. On error returns nullopt and sets `error` naming the bad part.
std::optional<NetworkSettings> ParseAdsSpec(const std::string& adsText, std::string& error);

enum class Delivery { Thread, MainLoop };
enum class ClockKind { Real, Virtual };

struct Runtime {
    Delivery delivery = Delivery::Thread;
    ClockKind clock = ClockKind::Real;
    uint64_t seed = 0;  // 0: a different run each time
    bool autoClose = false;
};

// One SDK event: handlers are (target, method) pairs, and the same pair is
// never added twice. Raise calls a snapshot, so a handler may (un)subscribe.
template <class... Args>
class SdkEvent {
public:
    template <class T>
    bool Add(T* target, void (T::*method)(Args...)) {
        std::lock_guard<std::mutex> lock(mutex_);
        Key key = MakeKey(target, method);
        for (const Entry& e : entries_)
            if (e.key == key) return false;
        entries_.push_back({key, &CallMethod<T, void (T::*)(Args...)>});
        return true;
    }
    template <class T>
    bool Remove(T* target, void (T::*method)(Args...)) {
        std::lock_guard<std::mutex> lock(mutex_);
        Key key = MakeKey(target, method);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->key == key) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    // Removes every handler of `target`.
    void RemoveTarget(const void* target) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(entries_, [target](const Entry& e) { return e.key.target == target; });
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }
    // SDK side.
    void Raise(Args... args) {
        std::vector<Entry> calls;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls = entries_;
        }
        for (const Entry& c : calls) c.call(c.key, args...);
    }

private:
    struct Key {
        const void* target = nullptr;
        const sw::Kind* type = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        bool operator==(const Key&) const = default;
    };
    // Plain data, so Raise's snapshot is one copy: the key holds the target and method.
    struct Entry {
        Key key;
        void (*call)(const Key&, Args...);
    };
    template <class T, class M>
    static void CallMethod(const Key& k, Args... args) {
        M method;
        std::memcpy(&method, k.method.data(), sizeof(M));
        (static_cast<T*>(const_cast<void*>(k.target))->*method)(args...);
    }
    template <class T, class M>
    static Key MakeKey(T* target, M method) {
        static_assert(sizeof(M) <= 2 * sizeof(void*));
        Key k{target, &sw::KindOf<T>(), {}};
        std::memcpy(k.method.data(), &method, sizeof(M));
        return k;
    }
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The twenty events, by unit.
struct Events {
    SdkEvent<> bannerLoaded;
    SdkEvent<AdError> bannerLoadFailed;
    SdkEvent<> bannerClicked;
    SdkEvent<> bannerScreenPresented;
    SdkEvent<> bannerScreenDismissed;
    SdkEvent<> bannerLeftApplication;
    SdkEvent<> interstitialReady;
    SdkEvent<AdError> interstitialLoadFailed;
    SdkEvent<> interstitialShowSucceeded;
    SdkEvent<AdError> interstitialShowFailed;
    SdkEvent<> interstitialClicked;
    SdkEvent<> interstitialOpened;
    SdkEvent<> interstitialClosed;
    SdkEvent<> rewardedOpened;
    SdkEvent<> rewardedClosed;
    SdkEvent<bool> rewardedAvailabilityChanged;
    SdkEvent<> rewardedStarted;
    SdkEvent<> rewardedEnded;
    SdkEvent<Placement> rewardedRewarded;
    SdkEvent<AdError> rewardedShowFailed;

    // Every event, in declaration order. The binding names each member, so an
    // event added above and not here fails to compile. RemoveTarget, Clear and
    // the adapter's subscriptions all walk every event.
    auto All() {
        auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t] = *this;
        return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t);
    }
    static constexpr size_t kCount = 20;

    // Removes every handler of `target` from every event.
    void RemoveTarget(const void* target);
    void Clear();
};
static_assert(std::tuple_size_v<decltype(std::declval<Events&>().All())> == Events::kCount);

// The ad on screen, for the front end to draw.
struct ShowState {
    enum class Kind { None, Interstitial, RewardedVideo };
    Kind kind = Kind::None;
    double elapsed = 0;  // seconds played
    double length = 0;
    double remaining = 0;
    bool closeAllowed = false;  // the close button is offered
    double closeIn = 0;         // seconds until it is
    bool finished = false;      // played out (a rewarded video has earned its reward)
};

struct BannerState {
    bool loaded = false;
    bool visible = false;
    BannerPosition position = BannerPosition::Bottom;
};

// Counts of what was asked of the SDK, for tests and the trace.
struct Stats {
    int interstitialLoads = 0;  // LoadInterstitial calls
    int interstitialShows = 0;
    int rewardedShows = 0;
    int showFailures = 0;
    int bannerLoads = 0;
};

class AdMediation {
public:
    // Chooses the network and the runtime; stops a running SDK first (as Shutdown).
    static void Configure(const NetworkSettings& network, const Runtime& runtime);
    // Stops the delivery thread, drops every handler and ad; back to unconfigured.
    static void Shutdown();
    static const NetworkSettings& settings();

    // The operations the adapter calls.
    static void ValidateIntegration();
    static void Init(const std::string& appKey, const std::vector<AdUnit>& units);
    static void LoadBanner(BannerSize size, BannerPosition position);
    static void DisplayBanner();
    static void HideBanner();
    static void DestroyBanner();
    static void LoadInterstitial();
    static bool IsInterstitialReady();
    static void ShowInterstitial();
    static bool IsRewardedVideoAvailable();
    static void ShowRewardedVideo();
    static void OnApplicationPause(bool paused);
    static Events& events();

    // The viewer. Close: the close button (a rewarded video closed before its end
    // earns nothing; an interstitial that does not offer its close button yet
    // closes the moment it does). Watch: play the current ad to its end and close.
    // False when nothing is showing.
    static bool Close();
    static bool Watch();
    static ShowState Showing();
    static BannerState Banner();
    // Counts changes to what Showing and Banner report, apart from a show's clock; read without a lock.
    static uint64_t StateVersion();

    // Virtual clock: moves it to `now` and returns once every event due by then
    // has been delivered (by the SDK thread, or here with MainLoop delivery).
    static void AdvanceTo(double now);
    // MainLoop delivery on the real clock: delivers what is due (the web's timer).
    static void Pump();
    // Real seconds until the next event falls due (infinity when none is scheduled, or
    // while paused): a main loop with nothing else to do may sleep that long.
    static double SecondsUntilDue();
    static double Now();
    // True on the SDK's delivery thread.
    static bool IsSdkThread();
    static bool initialized();
    static Stats stats();

    // Observer of every operation and event ("LoadInterstitial", "InterstitialClosed"),
    // called on the thread that does it; the headless trace records them.
    using Hook = sw::Callback<void(const std::string& what)>;
    static void SetHook(Hook hook);
};

}  // namespace sw::admediation
