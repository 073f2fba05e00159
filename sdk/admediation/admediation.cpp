// The simulated ad network. One schedule of timed steps, ordered by (time, seq),
// mutated under one lock; the steps' events are raised after the lock is let go,
// under the delivery lock, which Events::RemoveTarget also takes so that a target
// removed on one thread is never called afterwards from another.
#include "sdk/admediation/admediation.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>

#include "engine/core/callback.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/core/services.h"

namespace sw::admediation {
namespace {

using Raise = sw::Callback<void()>;
using Outbox = std::vector<Raise>;
using Step = sw::Callback<void(Outbox&)>;

// start and closeAt are points on the clock that NowLocked reads, while length is a duration, so a
// resume after a pause shifts the first two and leaves length alone.
struct Show {
    ShowState::Kind kind = ShowState::Kind::None;
    // Steps scheduled for a show carry this id, so a step left over from an ad that closed early
    // can tell that its show is gone.
    uint64_t id = 0;
    double start = 0;
    double length = 0;
    double closeAt = 0;
    bool finished = false;
    // Close() came before closeAt; the step scheduled at closeAt then finishes the job, unless
    // Watch() has cleared the flag.
    bool closePending = false;
    bool watch = false;
};

// Fields that are not atomic are guarded by m, apart from the events, which lock themselves, and
// the hook, which has its own mutex. The lock order is delivery first, then m, because handlers
// run under delivery and call operations that take m.
struct Sdk {
    std::mutex m;
    std::condition_variable cv;
    // Recursive because a handler runs with it held and may itself call RemoveTarget or Clear on
    // the same thread.
    std::recursive_mutex delivery;
    Events events;

    bool configured = false;
    NetworkSettings net;
    Runtime rt;
    std::mt19937_64 rng{1};
    std::thread thread;
    std::thread::id threadId;
    bool stop = false;

    // Written by AdvanceTo (the main thread) without the lock, read under it.
    std::atomic<double> virtualNow{0};
    // At or before the first scheduled step (lowered by every Schedule, set again after a
    // delivery): a frame with nothing due passes AdvanceTo without the lock.
    std::atomic<double> firstDue{0};
    // What the overlay reads without the lock: whether an ad is on screen, and a count
    // of changes to the show and the banner.
    std::atomic<bool> showActive{false};
    std::atomic<uint64_t> version{0};
    // Call with m held after changing the show or the banner. The flag is stored before the count,
    // so a reader that sees the new count also sees the flag that goes with it.
    void Touched() {
        showActive.store(show.has_value(), std::memory_order_release);
        version.fetch_add(1, std::memory_order_release);
    }
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // AdvanceTo raises advanceGen to ask the thread for a delivery, and the thread copies the
    // number it served into deliveredGen; equal values mean nothing is outstanding.
    uint64_t advanceGen = 0, deliveredGen = 0;
    // Taken in (time, seq) order. A handful of steps at most: a scan for the next costs
    // less code than an ordered tree.
    struct Timed {
        double at;
        // Breaks ties between steps due at the same time, so they run in the order they were
        // scheduled.
        uint64_t seq;
        Step step;
    };
    std::vector<Timed> schedule;
    // The next step's index; the schedule is not empty.
    size_t NextLocked() const {
        size_t best = 0;
        for (size_t i = 1; i < schedule.size(); ++i) {
            const Timed& t = schedule[i];
            const Timed& b = schedule[best];
            if (t.at < b.at || (t.at == b.at && t.seq < b.seq)) best = i;
        }
        return best;
    }
    // Indexes the schedule without a check: the caller must have made sure it is not empty.
    double FirstAtLocked() const { return schedule[NextLocked()].at; }
    uint64_t seq = 0;
    bool paused = false;
    double pausedAt = 0;

    bool initialized = false;
    bool interReady = false, interLoading = false;
    bool rewardedReady = false, rewardedLoading = false;
    BannerState banner;
    bool bannerLoading = false, bannerHidden = false;
    std::optional<Show> show;
    uint64_t showIds = 0;
    double initAt = 0;
    // Empty until an interstitial has closed, so pacing does not hold back the first one.
    std::optional<double> lastInterClosed;
    Stats stats;

    std::mutex hookMutex;
    std::shared_ptr<const AdMediation::Hook> hook;  // shared: Note calls it outside the lock

    ~Sdk() { StopThread(); }

    // Must be called without m: the thread needs m to wake and leave its loop, so joining with it
    // held would hang. stop is set under m so that the thread cannot miss it between its check and
    // its wait, and goes back to false at the end because DeliverDue and a newly started thread
    // both refuse to run while it is set.
    void StopThread() {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        cv.notify_all();
#ifndef __EMSCRIPTEN__  // the browser build never starts one
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
#endif
        std::lock_guard<std::mutex> lock(m);
        stop = false;
        threadId = {};
    }

    // Seconds since the last ResetState on either clock. It keeps running while the application is
    // paused; pausing is handled by HasDue, ShowNowLocked and the shift made on resume.
    double NowLocked() const {
        if (rt.clock == ClockKind::Virtual) return virtualNow;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The show's clock stands still while the application is paused.
    double ShowNowLocked() const {
        return paused ? pausedAt : NowLocked();
    }

    // The draw lies from 0 up to but not including 1, so a chance of 0 fails and a chance of 1
    // passes. Each call advances rng, so adding or reordering rolls changes what a given seed
    // produces.
    bool Roll(double p) {
        return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p;
    }
    // With the network off the test stops before Roll, so no random number is used up.
    bool Fills() {
        return !net.off && Roll(net.fill);
    }

    // Needs m held. The notify makes a thread sleeping towards a later step wake and work out its
    // deadline again.
    void Schedule(double at, Step step) {
        schedule.push_back({at, seq++, std::move(step)});
        // Without lowering firstDue, AdvanceTo could take its path without the lock and pass over
        // this step.
        if (at < firstDue.load(std::memory_order_relaxed)) firstDue.store(at, std::memory_order_release);
        cv.notify_all();
    }
    // Events of a call are raised from the delivery side, never inside the call.
    void RaiseSoon(Outbox out) {
        // A step runs once: its raises move on.
        Schedule(NowLocked(), [out = std::move(out)](Outbox& o) mutable {
            for (Raise& r : out) o.push_back(std::move(r));  // a loop: a range insert is far more code
        });
    }
    template <class... R>
    requires(sizeof...(R) > 0 && (std::is_constructible_v<Raise, R> && ...)) void RaiseSoon(R&&... raises) {
        // The raises travel as one batch in argument order, so one step delivers them together
        // under a single hold of the delivery lock.
        Outbox out;
        out.reserve(sizeof...(R));
        (out.emplace_back(std::forward<R>(raises)), ...);
        RaiseSoon(std::move(out));
    }

    // Paced: the network holds interstitials back, so none is ready.
    bool InterPacedLocked() const {
        // With a pacing of 45, an interstitial closed at 100 holds the next one back until 145,
        // and at exactly 145 it is allowed. With a grace of 60 on a first run, Init at 2 holds
        // interstitials back until 62.
        const double now = NowLocked();
        if (lastInterClosed && now < *lastInterClosed + net.pacing) return true;
        return net.firstRun && now < initAt + net.grace;
    }

    bool HasDue() const {
        // The order matters: FirstAtLocked may be asked only once the schedule is known to hold
        // something.
        return !paused && !schedule.empty() && FirstAtLocked() <= NowLocked();
    }

    // Called with `lk` held; returns with it held.
    void DeliverDue(std::unique_lock<std::mutex>& lk) {
        // Both conditions are checked again after each step, because handlers run with m released
        // and may schedule, pause or shut down in the meantime.
        while (!stop && HasDue()) {
            const size_t next = NextLocked();
            // The step is taken out before it runs, since it may call Schedule and make the vector
            // reallocate under it.
            Step step = std::move(schedule[next].step);
            // The last element fills the gap, which is cheaper than shifting the rest; NextLocked
            // scans, so the vector's order carries no meaning. The test avoids moving an element
            // onto itself.
            if (next + 1 != schedule.size()) schedule[next] = std::move(schedule.back());
            schedule.pop_back();
            Outbox out;
            step(out);
            if (out.empty()) continue;
            // m has to be free before delivery is taken and the handlers run, as they call back
            // into operations that lock m.
            lk.unlock();
            {
                std::lock_guard<std::recursive_mutex> d(delivery);
                for (auto& r : out) r();
            }
            lk.lock();
        }
    }

    void ThreadMain() {
        std::unique_lock<std::mutex> lk(m);
        while (!stop) {
            if (rt.clock == ClockKind::Virtual) {
                // On the virtual clock the thread does not watch the time: it sleeps until
                // AdvanceTo asks for a delivery or StopThread ends it.
                cv.wait(lk, [&] { return stop || advanceGen != deliveredGen; });
                if (stop) break;
                // Read before delivering, because DeliverDue lets go of m and another AdvanceTo
                // may raise the number meanwhile. Only the request seen here is acknowledged; a
                // newer one sends the loop round again.
                const uint64_t gen = advanceGen;
                DeliverDue(lk);
                deliveredGen = gen;
                // Wakes the AdvanceTo call that is waiting for this generation.
                cv.notify_all();
            } else {
                if (paused || schedule.empty()) {
                    // No predicate is needed: Schedule, a resume and StopThread all notify, and
                    // after a spurious wake DeliverDue checks for itself whether anything is due.
                    cv.wait(lk);
                } else {
                    // Turns seconds on the SDK's clock into a point on the steady clock: a step at
                    // 1.5 is due one and a half seconds after start.
                    auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(FirstAtLocked()));
                    cv.wait_until(lk, due);
                }
                DeliverDue(lk);
            }
        }
    }

    // Needs m held and the delivery thread stopped or not yet started. Settings, handlers, the
    // random generator and showIds are left as they are, so show ids keep rising across a reset.
    void ResetState() {
        virtualNow = 0;
        start = std::chrono::steady_clock::now();
        advanceGen = deliveredGen = 0;
        schedule.clear();
        paused = false;
        initialized = false;
        interReady = interLoading = rewardedReady = rewardedLoading = false;
        banner = {};
        bannerLoading = bannerHidden = false;
        show.reset();
        initAt = 0;
        lastInterClosed.reset();
        stats = {};
        // Zero sends the next AdvanceTo through the lock, where firstDue gets its real value.
        firstDue = 0;
        Touched();
    }
};

Sdk& S() {
    return sw::Services::Current().Get<Sdk>();
}

void Note(const std::string& what) {
    std::shared_ptr<const AdMediation::Hook> hook;
    {
        std::lock_guard<std::mutex> lock(S().hookMutex);
        // The copy keeps the hook alive through the call even if SetHook replaces it meanwhile,
        // and calling outside the lock lets the hook call SetHook itself.
        hook = S().hook;
    }
    if (hook) (*hook)(what);
}

// A raise of `event` with `args`, noted under `name` as it goes out.
template <class E, class... A>
Raise Event(const char* name, E& event, A... args) {
    // The arguments are copied because the raise runs later, but name is kept as a bare pointer
    // and event as a reference, so both must outlive the raise: pass string literals and members
    // of Sdk::events.
    return [name, &event, args...] {
        Note(name);
        event.Raise(args...);
    };
}

// The flag is copied out so that m is free again before Configure, which locks it itself.
void EnsureConfigured() {
    bool configured;
    {
        std::lock_guard<std::mutex> lock(S().m);
        configured = S().configured;
    }
    // Unconfigured (tests that never ask for ads): a clock nobody moves, so nothing happens.
    if (!configured) AdMediation::Configure({}, {Delivery::MainLoop, ClockKind::Virtual, 1, false});
}

// Needs m held. rewardedLoading is set at once, not when the step runs, so CloseShow sees a load
// in progress and does not start a second one.
void ScheduleRewardedLoad(Sdk& s, double at) {
    s.rewardedLoading = true;
    s.Schedule(at, [&s](Outbox& o) {
        s.rewardedLoading = false;
        if (s.Fills()) {
            s.rewardedReady = true;
            o.push_back(
                Event("RewardedVideoAvailabilityChanged", s.events.rewardedAvailabilityChanged, true));
        } else {
            // No event tells of a load that did not fill; it asks again until one does. With the
            // defaults the next answer comes 5 + 1.5 = 6.5 seconds later. With the network off
            // this goes on without end.
            ScheduleRewardedLoad(s, s.NowLocked() + s.net.retry + s.net.latency);
        }
    });
}

// Needs m held and a show present. It only collects events in `o`: a step passes its own outbox,
// while Close and Watch hand theirs to RaiseSoon.
void CloseShow(Sdk& s, Outbox& o) {
    Events& e = s.events;
    if (s.show->kind == ShowState::Kind::Interstitial) {
        // Pacing counts from the close, not from the opening.
        s.lastInterClosed = s.NowLocked();
        o.push_back(Event("InterstitialClosed", e.interstitialClosed));
    } else {
        // The reward is told as the end card goes, never under it: the game
        // pays and moves on in view. `reward` only orders the two events.
        const bool rewarded = s.show->finished;
        if (rewarded && !s.net.rewardAfterClose)
            o.push_back(Event("RewardedVideoRewarded", e.rewardedRewarded, Placement{}));
        o.push_back(Event("RewardedVideoClosed", e.rewardedClosed));
        if (rewarded && s.net.rewardAfterClose)
            o.push_back(Event("RewardedVideoRewarded", e.rewardedRewarded, Placement{}));
        // ShowRewardedVideo does not start a load when the ad opens, so the next video is asked
        // for here: closed at 20 with a latency of 1.5, its answer comes at 21.5.
        if (!s.rewardedReady && !s.rewardedLoading) ScheduleRewardedLoad(s, s.NowLocked() + s.net.latency);
    }
    // Comes last, because the kind and the finished flag are read above.
    s.show.reset();
    s.Touched();
}

// The show `id` has played out: a rewarded video has earned its reward (told at the close); an ad closes
// itself when the viewer lets it (auto close, or Watch).
void PlayedOut(Sdk& s, uint64_t id, Outbox& o) {
    // The step stays scheduled when an ad is closed early. A 15 second video closed after 5 still
    // gets this call at 15, and finds no show or one with another id.
    if (!s.show || s.show->id != id) return;
    s.show->finished = true;
    if (s.show->kind == ShowState::Kind::RewardedVideo)
        o.push_back(Event("RewardedVideoEnded", s.events.rewardedEnded));
    // Otherwise the ad stays up, finished, until Close or Watch ends it.
    if (s.rt.autoClose || s.show->watch) CloseShow(s, o);
}

// Needs m held and no show on screen; the callers check that. It schedules the end of the ad and,
// for an interstitial, the moment its close button appears.
uint64_t BeginShow(Sdk& s, ShowState::Kind kind, double length) {
    Show sh;
    sh.kind = kind;
    sh.id = ++s.showIds;
    sh.start = s.NowLocked();
    sh.length = length;
    // An interstitial started at 10 with a delay of 2 may be closed from 12; a rewarded video may
    // be closed from its start, at the cost of the reward.
    sh.closeAt = kind == ShowState::Kind::Interstitial ? sh.start + s.net.closeDelay : sh.start;
    s.show = sh;
    s.Touched();
    const uint64_t id = sh.id;
    s.Schedule(sh.start + length, [&s, id](Outbox& o) { PlayedOut(s, id, o); });
    if (kind == ShowState::Kind::Interstitial)
        s.Schedule(sh.closeAt, [&s, id](Outbox& o) {
            // Does nothing unless Close() was called too early for this very show and Watch() has
            // not overruled it since.
            if (s.show && s.show->id == id && s.show->closePending && !s.show->watch) CloseShow(s, o);
        });
    return id;
}

bool ParseNumber(const std::string& s, double& out) {
    return sw::ParseDecimal(s, out);
}

}  // namespace

void Events::RemoveTarget(const void* target) {
    // Waits out an event being raised on another thread.
    std::lock_guard<std::recursive_mutex> d(S().delivery);
    std::apply([target](auto&... event) { (event.RemoveTarget(target), ...); }, All());
}

// Takes the delivery lock for the same reason as RemoveTarget: a batch being raised on another
// thread finishes first.
void Events::Clear() {
    std::lock_guard<std::recursive_mutex> d(S().delivery);
    std::apply([](auto&... event) { (event.Clear(), ...); }, All());
}

// Starts from the defaults and applies the parts from left to right, so a repeated key takes its
// last value. "off" counts only as the whole text; as one part among others it is an unknown
// setting. The first bad part ends the parse.
std::optional<NetworkSettings> ParseAdsSpec(const std::string& adsText, std::string& error) {
    NetworkSettings n;
    if (adsText == "off") {
        n.off = true;
        return n;
    }
    // Split by hand: a string stream would bring the whole stream library into the web build.
    for (size_t start = 0; start <= adsText.size();) {
        size_t comma = adsText.find(',', start);
        // The last part ends at the end of the text, which puts start one past the size and ends
        // the loop. An empty text gives one empty part, which is skipped.
        if (comma == std::string::npos) comma = adsText.size();
        const std::string part = adsText.substr(start, comma - start);
        start = comma + 1;
        if (part.empty()) continue;
        const size_t eq = part.find('=');
        const std::string key = part.substr(0, eq);
        // A key without "=" gets an empty value, so a bare "reward" is turned down as needing
        // before or after.
        const std::string value = eq == std::string::npos ? std::string() : part.substr(eq + 1);
        auto bad = [&](const std::string& what) {
            error = "--ads: " + key + " needs " + what + ", got \"" + value + "\" in \"" + adsText + "\"";
            return std::nullopt;
        };
        double d = 0;
        const bool number = ParseNumber(value, d);
        if (key == "fill" || key == "fail") {
            if (!number || d < 0 || d > 1) return bad("a chance from 0 to 1");
            (key == "fill" ? n.fill : n.fail) = d;
        } else if (key == "latency" || key == "retry" || key == "close" || key == "pacing" ||
                   key == "grace") {
            if (!number || d < 0 || d > 3600) return bad("a number of seconds from 0 to 3600");
            (key == "latency"  ? n.latency
             : key == "retry"  ? n.retry
             : key == "close"  ? n.closeDelay
             : key == "pacing" ? n.pacing
                               : n.grace) = d;
        } else if (key == "video" || key == "inter") {
            // Zero is refused here, unlike for the delays above: an ad must have some length.
            if (!number || d <= 0 || d > 3600) return bad("a number of seconds above 0, at most 3600");
            (key == "video" ? n.video : n.inter) = d;
        } else if (key == "reward") {
            if (value != "before" && value != "after") return bad("before or after");
            n.rewardAfterClose = value == "after";
        } else if (key == "autoclose") {
            if (value != "0" && value != "1") return bad("0 or 1");
            n.autoClose = value == "1";
        } else {
            error = "--ads: unknown setting \"" + key + "\" in \"" + adsText +
                    "\" (off, or fill, latency, fail, video, inter, close, retry, pacing, grace, reward, "
                    "autoclose)";
            return std::nullopt;
        }
    }
    return n;
}

// Shutdown comes first so that no thread is running while the settings change. It also drops every
// handler, so subscriptions have to be made after this call.
void AdMediation::Configure(const NetworkSettings& network, const Runtime& runtime) {
    Shutdown();
    Sdk& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.configured = true;
    s.net = network;
    s.rt = runtime;
    // A value given in the network settings wins over the front end's default.
    if (network.autoClose) s.rt.autoClose = *network.autoClose;
    s.rng.seed(runtime.seed ? runtime.seed : std::random_device{}());
    s.ResetState();
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: its events go out from Pump() whatever is asked.
    s.rt.delivery = Delivery::MainLoop;
#else
    if (runtime.delivery == Delivery::Thread) {
        // The new thread first waits for m, which is held until this method returns, so it starts
        // with the state and threadId complete.
        s.thread = std::thread([&s] { s.ThreadMain(); });
        s.threadId = s.thread.get_id();
    }
#endif
}

// The thread is stopped before the handlers go, and both happen without m: the join needs it free,
// and Clear takes the delivery lock, which must not be waited for while holding m.
void AdMediation::Shutdown() {
    Sdk& s = S();
    s.StopThread();
    s.events.Clear();
    std::lock_guard<std::mutex> lock(s.m);
    s.configured = false;
    s.ResetState();
}

const NetworkSettings& AdMediation::settings() {
    return S().net;
}
Events& AdMediation::events() {
    return S().events;
}

void AdMediation::ValidateIntegration() {
    EnsureConfigured();
    Note("ValidateIntegration");
    sw::Log::Info(
        "[AdMediation] Integration: simulated network, rewarded video, interstitial and banner units "
        "available");
}

// Only rewarded videos begin loading here; banners and interstitials wait for their own load
// calls. A call with an empty key leaves the SDK uninitialised, so a later Init with a key still
// works.
void AdMediation::Init(const std::string& appKey, const std::vector<AdUnit>& units) {
    EnsureConfigured();
    Note("Init");
    Sdk& s = S();
    std::string problem;
    {
        std::lock_guard<std::mutex> lock(s.m);
        if (s.initialized) {
            problem = "[AdMediation] Init: already initialised; ignored";
        } else if (appKey.empty()) {
            problem = "[AdMediation] Init: no application key; no ads will load";
        } else {
            s.initialized = true;
            s.initAt = s.NowLocked();
            for (AdUnit u : units)
                if (u == AdUnit::RewardedVideo) ScheduleRewardedLoad(s, s.NowLocked() + s.net.latency);
        }
    }
    // Logged after the lock is released, so the logger does not run under m.
    if (!problem.empty()) sw::Log::Warning(problem);
}

void AdMediation::LoadBanner(BannerSize, BannerPosition position) {
    EnsureConfigured();
    Note("LoadBanner");
    Sdk& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    ++s.stats.bannerLoads;
    // A call during a load is counted but otherwise ignored, its position included, and gets no
    // event of its own.
    if (s.bannerLoading) return;
    s.bannerLoading = true;
    s.banner.position = position;
    s.bannerHidden = false;
    s.Schedule(s.NowLocked() + s.net.latency, [&s](Outbox& o) {
        s.bannerLoading = false;
        // Initialisation is checked when the load ends, not when it is asked for: an Init made
        // within the latency still lets the banner fill.
        if (s.initialized && s.Fills()) {
            // A loaded banner shows at once unless it was hidden meanwhile.
            s.banner.loaded = true;
            s.banner.visible = !s.bannerHidden;
            s.Touched();
            o.push_back(Event("BannerLoaded", s.events.bannerLoaded));
        } else {
            o.push_back(
                Event("BannerLoadFailed", s.events.bannerLoadFailed,
                      AdError{s.initialized ? 509 : 510, s.initialized ? "No fill" : "Not initialised"}));
        }
    });
}

void AdMediation::DisplayBanner() {
    Note("DisplayBanner");
    std::lock_guard<std::mutex> lock(S().m);
    // Also undoes an earlier hide for a banner still loading, which will then show when it
    // arrives.
    S().bannerHidden = false;
    S().banner.visible = S().banner.loaded;
    S().Touched();
}

void AdMediation::HideBanner() {
    Note("HideBanner");
    std::lock_guard<std::mutex> lock(S().m);
    // Remembered apart from visible so that a load already under way does not bring the banner up.
    S().bannerHidden = true;
    S().banner.visible = false;
    S().Touched();
}

void AdMediation::DestroyBanner() {
    Note("DestroyBanner");
    std::lock_guard<std::mutex> lock(S().m);
    S().banner.loaded = false;
    S().banner.visible = false;
    S().Touched();
}

void AdMediation::LoadInterstitial() {
    EnsureConfigured();
    Note("LoadInterstitial");
    Sdk& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    ++s.stats.interstitialLoads;
    if (!s.initialized) {
        s.RaiseSoon(Event("InterstitialLoadFailed", s.events.interstitialLoadFailed,
                          AdError{510, "Not initialised"}));
        return;
    }
    // A repeated request is dropped without an event; the caller gets the one answer of the load
    // under way, or has had it already.
    if (s.interReady || s.interLoading) return;  // one at a time
    s.interLoading = true;
    s.Schedule(s.NowLocked() + s.net.latency, [&s](Outbox& o) {
        s.interLoading = false;
        if (s.Fills()) {
            s.interReady = true;
            o.push_back(Event("InterstitialReady", s.events.interstitialReady));
        } else {
            o.push_back(
                Event("InterstitialLoadFailed", s.events.interstitialLoadFailed, AdError{509, "No fill"}));
        }
    });
}

bool AdMediation::IsInterstitialReady() {
    std::lock_guard<std::mutex> lock(S().m);
    // A loaded interstitial is kept while pacing holds it back, so the answer can turn true
    // through time alone, without another load.
    return S().interReady && !S().show && !S().InterPacedLocked();
}

void AdMediation::ShowInterstitial() {
    EnsureConfigured();
    Note("ShowInterstitial");
    Sdk& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    Events& e = s.events;
    ++s.stats.interstitialShows;
    // The same three conditions as IsInterstitialReady, checked again because things may have
    // changed since the caller asked.
    if (!s.interReady || s.show || s.InterPacedLocked()) {
        ++s.stats.showFailures;
        s.RaiseSoon(Event("InterstitialShowFailed", e.interstitialShowFailed,
                          AdError{520, s.show ? "Another ad is showing" : "No interstitial ready"}));
        return;
    }
    // Spent before the roll: a show that fails uses up the ad too, and the caller must load
    // another.
    s.interReady = false;
    if (s.Roll(s.net.fail)) {
        ++s.stats.showFailures;
        s.RaiseSoon(Event("InterstitialShowFailed", e.interstitialShowFailed, AdError{521, "Show failed"}));
        return;
    }
    // The show is in place before its events go out, so a handler of the opened event already
    // finds it in Showing().
    BeginShow(s, ShowState::Kind::Interstitial, s.net.inter);
    s.RaiseSoon(Event("InterstitialOpened", e.interstitialOpened),
                Event("InterstitialShowSucceeded", e.interstitialShowSucceeded));
}

bool AdMediation::IsRewardedVideoAvailable() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().rewardedReady && !S().show;
}

void AdMediation::ShowRewardedVideo() {
    EnsureConfigured();
    Note("ShowRewardedVideo");
    Sdk& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    Events& e = s.events;
    ++s.stats.rewardedShows;
    // Unlike interstitials, rewarded videos are not subject to pacing or grace.
    if (!s.rewardedReady || s.show) {
        ++s.stats.showFailures;
        s.RaiseSoon(Event("RewardedVideoShowFailed", e.rewardedShowFailed,
                          AdError{520, s.show ? "Another ad is showing" : "No video available"}));
        return;
    }
    s.rewardedReady = false;
    if (s.Roll(s.net.fail)) {
        ++s.stats.showFailures;
        s.RaiseSoon(Event("RewardedVideoAvailabilityChanged", e.rewardedAvailabilityChanged, false),
                    Event("RewardedVideoShowFailed", e.rewardedShowFailed, AdError{521, "Show failed"}));
        // A failed show never reaches CloseShow, so the replacement load has to start here.
        ScheduleRewardedLoad(s, s.NowLocked() + s.net.latency);
        return;
    }
    BeginShow(s, ShowState::Kind::RewardedVideo, s.net.video);
    s.RaiseSoon(Event("RewardedVideoOpened", e.rewardedOpened),
                Event("RewardedVideoAvailabilityChanged", e.rewardedAvailabilityChanged, false),
                Event("RewardedVideoStarted", e.rewardedStarted));
}

void AdMediation::OnApplicationPause(bool paused) {
    Note(paused ? "Pause" : "Resume");
    Sdk& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // A repeated pause must not overwrite pausedAt, and a repeated resume must not shift the times
    // twice.
    if (paused == s.paused) return;
    if (paused) {
        s.paused = true;
        s.pausedAt = s.NowLocked();
        return;
    }
    // Every timer, the ad on screen included, resumes where it stood.
    const double d = s.NowLocked() - s.pausedAt;
    for (auto& t : s.schedule) t.at += d;
    if (s.show) {
        s.show->start += d;
        s.show->closeAt += d;
    }
    s.paused = false;
    s.firstDue = 0;  // every step moved
    s.Touched();
    // A real-clock thread waits without a deadline while paused and must now set one.
    s.cv.notify_all();
}

bool AdMediation::Close() {
    Note("Close");
    Sdk& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (!s.show) return false;
    // Uses the show's clock, so time spent paused does not bring the close button nearer.
    if (s.show->kind == ShowState::Kind::Interstitial && s.ShowNowLocked() < s.show->closeAt) {
        s.show->closePending = true;
        return true;
    }
    Outbox o;
    CloseShow(s, o);
    s.RaiseSoon(std::move(o));
    return true;
}

bool AdMediation::Watch() {
    Note("Watch");
    Sdk& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (!s.show) return false;
    s.show->watch = true;
    s.show->closePending = false;
    // The step that ends the ad has already run, so nothing else would close it.
    if (s.show->finished) {
        Outbox o;
        CloseShow(s, o);
        s.RaiseSoon(std::move(o));
    }
    return true;
}

ShowState AdMediation::Showing() {
    Sdk& s = S();
    // Lets a frame with no ad on screen skip the lock. The show is checked again under m, as it
    // may close in between.
    if (!s.showActive.load(std::memory_order_acquire)) return {};
    std::lock_guard<std::mutex> lock(s.m);
    ShowState st;
    if (!s.show) return st;
    const double now = s.ShowNowLocked();
    st.kind = s.show->kind;
    st.length = s.show->length;
    // The clock can pass the end before the step that finishes the ad has been delivered, hence
    // the clamp. An interstitial of 5 seconds started at 10 with closeAt 12 reports at 11.5:
    // elapsed 1.5, remaining 3.5, closeIn 0.5.
    st.elapsed = std::min(std::max(now - s.show->start, 0.0), st.length);
    st.finished = s.show->finished;
    if (st.finished) st.elapsed = st.length;
    st.remaining = st.length - st.elapsed;
    st.closeAllowed = now >= s.show->closeAt;
    st.closeIn = std::max(s.show->closeAt - now, 0.0);
    return st;
}

BannerState AdMediation::Banner() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().banner;
}

void AdMediation::AdvanceTo(double now) {
    Sdk& s = S();
    // Both tests must hold: time moves forward and stays short of the first step. Anything else,
    // the same time included, goes through the lock, so events queued for now are still delivered.
    if (now > s.virtualNow.load(std::memory_order_relaxed) &&
        now < s.firstDue.load(std::memory_order_acquire)) {
        s.virtualNow.store(now, std::memory_order_release);
        return;
    }
    std::unique_lock<std::mutex> lk(s.m);
    if (!s.configured || s.rt.clock != ClockKind::Virtual) return;
    // The virtual clock does not go back; an earlier time leaves it where it is but still delivers
    // what is due.
    s.virtualNow = std::max(s.virtualNow.load(), now);
    if (s.HasDue()) {
        if (s.rt.delivery == Delivery::MainLoop || !s.thread.joinable()) {
            s.DeliverDue(lk);
        } else {
            ++s.advanceGen;
            s.cv.notify_all();
            // The wait releases m so that the thread can deliver, and stop ends it in case the
            // thread is shut down before it answers.
            s.cv.wait(lk, [&] { return s.deliveredGen == s.advanceGen || s.stop; });
        }
    }
    // Nothing can fall due before the first step left, and nothing sooner while paused or stopped.
    s.firstDue = s.paused || s.schedule.empty() ? std::numeric_limits<double>::infinity() : s.FirstAtLocked();
}

uint64_t AdMediation::StateVersion() {
    return S().version.load(std::memory_order_acquire);
}

void AdMediation::Pump() {
    Sdk& s = S();
    std::unique_lock<std::mutex> lk(s.m);
    // With thread delivery this does nothing, so events keep going out on the SDK's own thread.
    if (!s.configured || s.rt.delivery != Delivery::MainLoop) return;
    s.DeliverDue(lk);
}

double AdMediation::SecondsUntilDue() {
    std::lock_guard<std::mutex> lock(S().m);
    const Sdk& s = S();
    if (!s.configured || s.paused || s.schedule.empty()) return std::numeric_limits<double>::infinity();
    // An overdue step gives 0, not a negative wait: due at 9 with the clock at 10 means deliver
    // now.
    return std::max(0.0, s.FirstAtLocked() - s.NowLocked());
}

double AdMediation::Now() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().NowLocked();
}

bool AdMediation::IsSdkThread() {
    std::lock_guard<std::mutex> lock(S().m);
    // With main loop delivery, or after a shutdown, threadId is the empty id, which matches no
    // running thread, so the answer is false.
    return S().threadId == std::this_thread::get_id();
}

bool AdMediation::initialized() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().initialized;
}

Stats AdMediation::stats() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().stats;
}

void AdMediation::SetHook(Hook hook) {
    std::lock_guard<std::mutex> lock(S().hookMutex);
    // An empty hook is stored as a null pointer, which Note tests before calling.
    S().hook = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
}

}  // namespace sw::admediation
