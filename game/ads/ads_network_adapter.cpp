// Ad network adapter.
#include "game/ads/ads_network_adapter.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"

using admediation::AdMediation;

void AdsNetworkAdapter::Awake() {
    if (AdsNetworkAdapter* other = instance_.Get(); other && other != this) {
        // Deferred: the facade that added this one is still in its own creation step.
        sw::Destroy(gameObject());
        return;
    }
    instance_ = this;
    sw::DontDestroyOnLoad(gameObject());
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
    AdMediation::Init(app_key, {admediation::AdUnit::RewardedVideo, admediation::AdUnit::Interstitial,
                                admediation::AdUnit::Banner});
}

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
    auto& e = AdMediation::events();
    e.bannerLoaded.Add(this, &AdsNetworkAdapter::BannerAdLoadedEvent);
    e.bannerLoadFailed.Add(this, &AdsNetworkAdapter::BannerAdLoadFailedEvent);
    e.bannerClicked.Add(this, &AdsNetworkAdapter::BannerAdClickedEvent);
    e.bannerScreenPresented.Add(this, &AdsNetworkAdapter::BannerAdScreenPresentedEvent);
    e.bannerScreenDismissed.Add(this, &AdsNetworkAdapter::BannerAdScreenDismissedEvent);
    e.bannerLeftApplication.Add(this, &AdsNetworkAdapter::BannerAdLeftApplicationEvent);
    AdMediation::LoadBanner(admediation::BannerSize::Standard, admediation::BannerPosition::Bottom);
}

void AdsNetworkAdapter::ShowBanner() { AdMediation::DisplayBanner(); }
void AdsNetworkAdapter::HideBanner() { AdMediation::HideBanner(); }
void AdsNetworkAdapter::DestroyBanner() { AdMediation::DestroyBanner(); }

void AdsNetworkAdapter::DoRequestInterstitial() {
    auto& e = AdMediation::events();
    e.interstitialReady.Add(this, &AdsNetworkAdapter::InterstitialAdReadyEvent);
    e.interstitialLoadFailed.Add(this, &AdsNetworkAdapter::InterstitialAdLoadFailedEvent);
    e.interstitialShowSucceeded.Add(this, &AdsNetworkAdapter::InterstitialAdShowSucceededEvent);
    e.interstitialShowFailed.Add(this, &AdsNetworkAdapter::InterstitialAdShowFailedEvent);
    e.interstitialClicked.Add(this, &AdsNetworkAdapter::InterstitialAdClickedEvent);
    e.interstitialOpened.Add(this, &AdsNetworkAdapter::InterstitialAdOpenedEvent);
    e.interstitialClosed.Add(this, &AdsNetworkAdapter::InterstitialAdClosedEvent);
    AdMediation::LoadInterstitial();
}

void AdsNetworkAdapter::DoRequestRewardVideo() {
    auto& e = AdMediation::events();
    e.rewardedOpened.Add(this, &AdsNetworkAdapter::RewardedVideoAdOpenedEvent);
    e.rewardedClosed.Add(this, &AdsNetworkAdapter::RewardedVideoAdClosedEvent);
    e.rewardedAvailabilityChanged.Add(this, &AdsNetworkAdapter::RewardedVideoAvailabilityChangedEvent);
    e.rewardedStarted.Add(this, &AdsNetworkAdapter::RewardedVideoAdStartedEvent);
    e.rewardedEnded.Add(this, &AdsNetworkAdapter::RewardedVideoAdEndedEvent);
    e.rewardedRewarded.Add(this, &AdsNetworkAdapter::RewardedVideoAdRewardedEvent);
    e.rewardedShowFailed.Add(this, &AdsNetworkAdapter::RewardedVideoAdShowFailedEvent);
}

void AdsNetworkAdapter::ShowInterstitial(Callback callback) {
    if (HasInterstitial()) {
        {
            std::lock_guard<std::mutex> l(lock_);
            onInterSuccess = std::move(callback);
        }
        AdMediation::ShowInterstitial();
        return;
    }
    if (callback) callback();
}

void AdsNetworkAdapter::ShowRewardVideo(Callback onSuccess, Callback onClosed) {
    if (HasRewardVideo()) {
        {
            std::lock_guard<std::mutex> l(lock_);
            onRewardSuccess = std::move(onSuccess);
            onRewardClose = std::move(onClosed);
        }
        AdMediation::ShowRewardedVideo();
        return;
    }
    if (onClosed) onClosed();
}

void AdsNetworkAdapter::SafeCallback(const Callback& callback) {
    if (!callback) return;
    std::lock_guard<std::mutex> l(lock_);
    safeCallback.push_back(callback);
    queued_.store(true, std::memory_order_release);
}

void AdsNetworkAdapter::QueueStored(Callback AdsNetworkAdapter::*which) {
    std::lock_guard<std::mutex> l(lock_);
    if (const Callback& c = this->*which) {
        safeCallback.push_back(c);
        queued_.store(true, std::memory_order_release);
    }
}

void AdsNetworkAdapter::Update() {
    if (!queued_.load(std::memory_order_acquire)) return;
    for (;;) {
        Callback next;
        {
            std::lock_guard<std::mutex> l(lock_);
            if (safeCallback.empty()) {
                queued_.store(false, std::memory_order_relaxed);
                return;
            }
            next = std::move(safeCallback.front());
            safeCallback.pop_front();
        }
        if (next) next();
    }
}

void AdsNetworkAdapter::DelayCallback(float delay, Callback callback) {
    if (!callback) return;
    if (delay == 0.0f) {
        SafeCallback(callback);
        return;
    }
    IEDelayCallback(delay, std::move(callback));
}

void AdsNetworkAdapter::IEDelayCallback(float delay, Callback callback) {
    sw::StartRoutine(this, [delay, callback = std::move(callback), waited = false]() mutable -> sw::Wait {
        if (!waited) {
            waited = true;
            return sw::Wait::Realtime(delay);
        }
        callback();
        return sw::Wait::Done();
    });
}

void AdsNetworkAdapter::OnApplicationPause(bool paused) { AdMediation::OnApplicationPause(paused); }

// SDK thread from here on: the handlers only queue and request.
void AdsNetworkAdapter::BannerAdLoadedEvent() {}
void AdsNetworkAdapter::BannerAdLoadFailedEvent(admediation::AdError) {}
void AdsNetworkAdapter::BannerAdClickedEvent() {}
void AdsNetworkAdapter::BannerAdScreenPresentedEvent() {}
void AdsNetworkAdapter::BannerAdScreenDismissedEvent() {}
void AdsNetworkAdapter::BannerAdLeftApplicationEvent() {}
void AdsNetworkAdapter::InterstitialAdReadyEvent() {}
void AdsNetworkAdapter::InterstitialAdLoadFailedEvent(admediation::AdError) {}
void AdsNetworkAdapter::InterstitialAdShowSucceededEvent() {}
void AdsNetworkAdapter::InterstitialAdClickedEvent() {}
void AdsNetworkAdapter::InterstitialAdOpenedEvent() {}

void AdsNetworkAdapter::InterstitialAdClosedEvent() {
    QueueStored(&AdsNetworkAdapter::onInterSuccess);
    DoRequestInterstitial();
}

// Nothing else would ever deliver the stored completion, and the level flow
// waits for it: treated as a close.
void AdsNetworkAdapter::InterstitialAdShowFailedEvent(admediation::AdError) {
    QueueStored(&AdsNetworkAdapter::onInterSuccess);
    DoRequestInterstitial();
}

void AdsNetworkAdapter::RewardedVideoAdOpenedEvent() {}

void AdsNetworkAdapter::RewardedVideoAdClosedEvent() {
    QueueStored(&AdsNetworkAdapter::onRewardClose);
    DoRequestRewardVideo();
}

void AdsNetworkAdapter::RewardedVideoAvailabilityChangedEvent(bool) {}
void AdsNetworkAdapter::RewardedVideoAdStartedEvent() {}
void AdsNetworkAdapter::RewardedVideoAdEndedEvent() {}

void AdsNetworkAdapter::RewardedVideoAdRewardedEvent(admediation::Placement) {
    QueueStored(&AdsNetworkAdapter::onRewardSuccess);
}

void AdsNetworkAdapter::RewardedVideoAdShowFailedEvent(admediation::AdError) {
    QueueStored(&AdsNetworkAdapter::onRewardClose);
    DoRequestRewardVideo();
}
