// Ad network adapter.
#include "game/ads/ads_network_adapter.h"

#include <tuple>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"

using sw::admediation::AdMediation;

void AdsNetworkAdapter::Awake() {
    // A second adapter claims nothing: instance_ stays with the first, and the early return skips
    // the SDK start and the requests.
    if (AdsNetworkAdapter* other = instance_.Get(); other && other != this) {
        // Deferred: the facade that added this one is still in its own creation step.
        sw::Destroy(gameObject());
        return;
    }
    instance_ = this;
    sw::DontDestroyOnLoad(gameObject());
    // The SDK is started before anything is requested from it; each request below first subscribes
    // the handlers of its unit.
    Initialize();
    LoadBanner();
    DoRequestInterstitial();
    DoRequestRewardVideo();
}

void AdsNetworkAdapter::OnDestroy() {
    // The SDK would otherwise call into a freed adapter; this waits out a handler
    // that is running on the SDK's thread.
    AdMediation::events().RemoveTarget(this);
}

void AdsNetworkAdapter::Initialize() {
    AdMediation::ValidateIntegration();
    AdMediation::Init(app_key, {sw::admediation::AdUnit::RewardedVideo, sw::admediation::AdUnit::Interstitial,
                                sw::admediation::AdUnit::Banner});
}

// This is also the retry after a failed load: the load-failed handler does nothing, so the next
// call that finds no ad ready asks the SDK again.
bool AdsNetworkAdapter::HasInterstitial() {
    if (AdMediation::IsInterstitialReady()) return true;
    DoRequestInterstitial();
    return false;
}

bool AdsNetworkAdapter::HasRewardVideo() {
    if (AdMediation::IsRewardedVideoAvailable()) return true;
    DoRequestRewardVideo();
    return false;
}

void AdsNetworkAdapter::LoadBanner() {
    // Handlers go in before the load starts, so an event raised by the load finds them in place.
    Subscribe(sw::admediation::AdUnit::Banner);
    AdMediation::LoadBanner(sw::admediation::BannerSize::Standard, sw::admediation::BannerPosition::Bottom);
}

namespace {

// One SDK event of a unit and the adapter's handler for it.
template <class Event, class Handler>
struct Hears {
    sw::admediation::AdUnit unit;
    // A pointer to member: it names the event inside Events, and Subscribe joins it to the SDK's
    // live events object.
    Event sw::admediation::Events::*event;
    Handler handler;
};
// Lets the table entries leave out their template arguments; before C++20 an aggregate gets no
// such deduction by itself.
template <class Event, class Handler>
Hears(sw::admediation::AdUnit, Event sw::admediation::Events::*, Handler) -> Hears<Event, Handler>;

}  // namespace

void AdsNetworkAdapter::Subscribe(sw::admediation::AdUnit unit) {
    using sw::admediation::AdUnit;
    using E = sw::admediation::Events;
    using A = AdsNetworkAdapter;
    // A tuple and not an array, because the entries differ in type: some handlers take nothing,
    // others an AdError, a bool or a Placement.
    static constexpr auto kHandlers = std::make_tuple(
        Hears{AdUnit::Banner, &E::bannerLoaded, &A::BannerAdLoadedEvent},
        Hears{AdUnit::Banner, &E::bannerLoadFailed, &A::BannerAdLoadFailedEvent},
        Hears{AdUnit::Banner, &E::bannerClicked, &A::BannerAdClickedEvent},
        Hears{AdUnit::Banner, &E::bannerScreenPresented, &A::BannerAdScreenPresentedEvent},
        Hears{AdUnit::Banner, &E::bannerScreenDismissed, &A::BannerAdScreenDismissedEvent},
        Hears{AdUnit::Banner, &E::bannerLeftApplication, &A::BannerAdLeftApplicationEvent},
        Hears{AdUnit::Interstitial, &E::interstitialReady, &A::InterstitialAdReadyEvent},
        Hears{AdUnit::Interstitial, &E::interstitialLoadFailed, &A::InterstitialAdLoadFailedEvent},
        Hears{AdUnit::Interstitial, &E::interstitialShowSucceeded, &A::InterstitialAdShowSucceededEvent},
        Hears{AdUnit::Interstitial, &E::interstitialShowFailed, &A::InterstitialAdShowFailedEvent},
        Hears{AdUnit::Interstitial, &E::interstitialClicked, &A::InterstitialAdClickedEvent},
        Hears{AdUnit::Interstitial, &E::interstitialOpened, &A::InterstitialAdOpenedEvent},
        Hears{AdUnit::Interstitial, &E::interstitialClosed, &A::InterstitialAdClosedEvent},
        Hears{AdUnit::RewardedVideo, &E::rewardedOpened, &A::RewardedVideoAdOpenedEvent},
        Hears{AdUnit::RewardedVideo, &E::rewardedClosed, &A::RewardedVideoAdClosedEvent},
        Hears{AdUnit::RewardedVideo, &E::rewardedAvailabilityChanged,
              &A::RewardedVideoAvailabilityChangedEvent},
        Hears{AdUnit::RewardedVideo, &E::rewardedStarted, &A::RewardedVideoAdStartedEvent},
        Hears{AdUnit::RewardedVideo, &E::rewardedEnded, &A::RewardedVideoAdEndedEvent},
        Hears{AdUnit::RewardedVideo, &E::rewardedRewarded, &A::RewardedVideoAdRewardedEvent},
        Hears{AdUnit::RewardedVideo, &E::rewardedShowFailed, &A::RewardedVideoAdShowFailedEvent});
    // A new SDK event makes this fail until it has a handler here.
    static_assert(std::tuple_size_v<decltype(kHandlers)> == E::kCount);
    E& events = AdMediation::events();
    // Visits every entry of the table and adds those whose unit matches: for Interstitial, 7 of
    // the 20 are added and 13 skipped. Both arms of the conditional are void so that the fold
    // compiles for every entry type. Requests come through here again and again, so this relies on
    // Add ignoring a handler it already has.
    std::apply(
        [&](const auto&... h) {
            ((h.unit == unit ? void((events.*h.event).Add(this, h.handler)) : void()), ...);
        },
        kHandlers);
}

void AdsNetworkAdapter::ShowBanner() {
    AdMediation::DisplayBanner();
}
void AdsNetworkAdapter::HideBanner() {
    AdMediation::HideBanner();
}
void AdsNetworkAdapter::DestroyBanner() {
    AdMediation::DestroyBanner();
}

// Runs on the main thread from Awake and HasInterstitial, and on the SDK's thread from the closed
// and show-failed handlers, so it must not touch state that belongs to the main thread alone.
void AdsNetworkAdapter::DoRequestInterstitial() {
    Subscribe(sw::admediation::AdUnit::Interstitial);
    AdMediation::LoadInterstitial();
}

// Makes sure the handlers are in place and makes no load call, unlike the interstitial request.
void AdsNetworkAdapter::DoRequestRewardVideo() {
    Subscribe(sw::admediation::AdUnit::RewardedVideo);
}

namespace {
// Empty stays null: a queued callback is then always callable.
std::shared_ptr<const AdsNetworkAdapter::Callback> Share(AdsNetworkAdapter::Callback c) {
    return c ? std::make_shared<const AdsNetworkAdapter::Callback>(std::move(c)) : nullptr;
}
}  // namespace

void AdsNetworkAdapter::ShowInterstitial(Callback callback) {
    if (HasInterstitial()) {
        {
            // Stored before the show, since the close event may come from the SDK's thread at any
            // time after it. The inner scope frees lock_ before the SDK is called: a handler
            // raised within that call takes the same lock. An empty callback is stored as null,
            // which also clears the one left from the previous show.
            std::lock_guard<std::mutex> l(lock_);
            onInterSuccess = Share(std::move(callback));
        }
        AdMediation::ShowInterstitial();
        return;
    }
    if (callback) callback();
}

void AdsNetworkAdapter::ShowRewardVideo(Callback onSuccess, Callback onClosed) {
    if (HasRewardVideo()) {
        {
            // Both are replaced under one lock, so a handler never finds the new success callback
            // beside the old close callback.
            std::lock_guard<std::mutex> l(lock_);
            onRewardSuccess = Share(std::move(onSuccess));
            onRewardClose = Share(std::move(onClosed));
        }
        AdMediation::ShowRewardedVideo();
        return;
    }
    if (onClosed) onClosed();
}

void AdsNetworkAdapter::SafeCallback(Callback callback) {
    if (!callback) return;
    // The allocation is done before the lock is taken, which keeps the SDK's thread from waiting
    // on it.
    auto shared = Share(std::move(callback));
    std::lock_guard<std::mutex> l(lock_);
    safeCallback.push_back(std::move(shared));
    queued_.store(true, std::memory_order_release);
}

// Copies the stored pointer and leaves it in place until the next show overwrites it, so a
// repeated event queues the callback again. A null one is skipped, because Update calls entries
// without checking them.
void AdsNetworkAdapter::QueueStored(std::shared_ptr<const Callback> AdsNetworkAdapter::*which) {
    std::lock_guard<std::mutex> l(lock_);
    if (const auto& c = this->*which) {
        safeCallback.push_back(c);
        queued_.store(true, std::memory_order_release);
    }
}

void AdsNetworkAdapter::Update() {
    // The acquire load pairs with the release stores made when queueing. An entry queued just
    // after this check is picked up next frame.
    if (!queued_.load(std::memory_order_acquire)) return;
    // Runs until the queue is empty, oldest first, so work that a callback queues is done in this
    // same frame.
    for (;;) {
        std::shared_ptr<const Callback> next;
        {
            std::lock_guard<std::mutex> l(lock_);
            if (safeCallback.empty()) {
                // Cleared while lock_ is held and the queue is known to be empty. Pushes set the
                // flag under the same lock, so this cannot wipe out the flag of a new entry.
                queued_.store(false, std::memory_order_relaxed);
                return;
            }
            // Holding its own share keeps the callback alive while it runs, even if it starts
            // another show that replaces the stored pointer.
            next = std::move(safeCallback.front());
            safeCallback.pop_front();
        }
        (*next)();
    }
}

void AdsNetworkAdapter::DelayCallback(float delay, Callback callback) {
    if (!callback) return;
    // Even with no delay the callback does not run inside this call; it waits for Update to drain
    // the queue.
    if (delay == 0.0f) {
        SafeCallback(std::move(callback));
        return;
    }
    IEDelayCallback(delay, std::move(callback));
}

void AdsNetworkAdapter::IEDelayCallback(float delay, Callback callback) {
    // The routine is stepped twice: with a delay of 2.5 the first step sets waited and returns a
    // 2.5 second wait, and the second runs the callback and ends. The lambda is mutable because
    // waited changes between the steps.
    sw::StartRoutine(this, [delay, callback = std::move(callback), waited = false]() mutable -> sw::Wait {
        if (!waited) {
            waited = true;
            return sw::Wait::Realtime(delay);
        }
        callback();
        return sw::Wait::Done();
    });
}

void AdsNetworkAdapter::OnApplicationPause(bool paused) {
    AdMediation::OnApplicationPause(paused);
}

// SDK thread from here on: the handlers only queue and request.
void AdsNetworkAdapter::BannerAdLoadedEvent() {}
// Handlers with empty bodies still belong in the table, whose size must equal the SDK's event
// count.
void AdsNetworkAdapter::BannerAdLoadFailedEvent(sw::admediation::AdError) {}
void AdsNetworkAdapter::BannerAdClickedEvent() {}
void AdsNetworkAdapter::BannerAdScreenPresentedEvent() {}
void AdsNetworkAdapter::BannerAdScreenDismissedEvent() {}
void AdsNetworkAdapter::BannerAdLeftApplicationEvent() {}
void AdsNetworkAdapter::InterstitialAdReadyEvent() {}
void AdsNetworkAdapter::InterstitialAdLoadFailedEvent(sw::admediation::AdError) {}
void AdsNetworkAdapter::InterstitialAdShowSucceededEvent() {}
void AdsNetworkAdapter::InterstitialAdClickedEvent() {}
void AdsNetworkAdapter::InterstitialAdOpenedEvent() {}

void AdsNetworkAdapter::InterstitialAdClosedEvent() {
    // Only queued here; the callback itself runs from Update on the main thread, while the next
    // interstitial is already being requested.
    QueueStored(&AdsNetworkAdapter::onInterSuccess);
    DoRequestInterstitial();
}

// Nothing else would ever deliver the stored completion, and the level flow
// waits for it: treated as a close.
void AdsNetworkAdapter::InterstitialAdShowFailedEvent(sw::admediation::AdError) {
    QueueStored(&AdsNetworkAdapter::onInterSuccess);
    DoRequestInterstitial();
}

void AdsNetworkAdapter::RewardedVideoAdOpenedEvent() {}

void AdsNetworkAdapter::RewardedVideoAdClosedEvent() {
    // Queued on every close, whether or not a reward was earned. If the reward event came first,
    // its callback sits ahead in the queue and runs before this one.
    QueueStored(&AdsNetworkAdapter::onRewardClose);
    DoRequestRewardVideo();
}

// The new state is not kept: HasRewardVideo asks the SDK each time.
void AdsNetworkAdapter::RewardedVideoAvailabilityChangedEvent(bool) {}
void AdsNetworkAdapter::RewardedVideoAdStartedEvent() {}
void AdsNetworkAdapter::RewardedVideoAdEndedEvent() {}

void AdsNetworkAdapter::RewardedVideoAdRewardedEvent(sw::admediation::Placement) {
    QueueStored(&AdsNetworkAdapter::onRewardSuccess);
}

void AdsNetworkAdapter::RewardedVideoAdShowFailedEvent(sw::admediation::AdError) {
    // A failed show ends as a close, so the caller is released but onRewardSuccess is not queued.
    QueueStored(&AdsNetworkAdapter::onRewardClose);
    DoRequestRewardVideo();
}
