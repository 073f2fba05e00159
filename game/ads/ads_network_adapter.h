// The only component that talks to the ad-mediation SDK: starts it with the
// application key and the three units, keeps interstitial and rewarded-video
// requests alive, and turns the SDK's events into the callbacks its caller
// handed over.
//
// Threads: the SDK reports on a thread of its own. Its handlers never run
// caller code; they append the stored callback (shared, as it may be queued
// again) to `safeCallback` under `lock_`, which also guards the three stored callbacks (the show
// operations write them on the main thread). The per-frame step drains the
// queue on the main thread and lets go of the lock before each callback, so a
// callback may show another ad or queue more work.
#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/callback.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/ads/notification.h"
#include "sdk/admediation/admediation.h"

#ifndef STACKWAY_ADS_APP_KEY
#error "STACKWAY_ADS_APP_KEY comes from the build (CMake cache variable STACKWAY_ADS_APP_KEY)"
#endif

class AdsNetworkAdapter : public sw::Behaviour {
    SW_COMPONENT(AdsNetworkAdapter)
public:
    using Callback = sw::Callback<void()>;

    // The single adapter, or nullptr.
    static AdsNetworkAdapter* Instance() { return instance_.Get(); }

    const std::string app_key = STACKWAY_ADS_APP_KEY;
    Notification OnRewardVideoAdLoaded;  // never raised

    // Asks the SDK; when nothing is ready, requests one first and answers false.
    bool HasInterstitial();
    bool HasRewardVideo();
    void LoadBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    // Shows one if ready and queues `callback` when it closes (or fails to
    // show); else runs `callback` at once.
    void ShowInterstitial(Callback callback);
    // Shows one if available; else runs `onClosed` at once.
    void ShowRewardVideo(Callback onSuccess, Callback onClosed);

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    friend struct AdsNetworkAdapterPeer;  // tests reach DelayCallback
    void Initialize();
    void DoRequestInterstitial();
    void DoRequestRewardVideo();
    // Adds this adapter's handler to each SDK event of `unit` (never twice).
    void Subscribe(sw::admediation::AdUnit unit);
    void SafeCallback(Callback callback);
    // Queues `callback` with no delay; else runs it on the main thread after
    // `delay` real seconds.
    void DelayCallback(float delay, Callback callback);
    void IEDelayCallback(float delay, Callback callback);
    // Queues the stored callback `which` as it is now.
    void QueueStored(std::shared_ptr<const Callback> AdsNetworkAdapter::*which);

    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(sw::admediation::AdError error);
    void BannerAdClickedEvent();
    void BannerAdScreenPresentedEvent();
    void BannerAdScreenDismissedEvent();
    void BannerAdLeftApplicationEvent();
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(sw::admediation::AdError error);
    void InterstitialAdShowSucceededEvent();
    void InterstitialAdShowFailedEvent(sw::admediation::AdError error);
    void InterstitialAdClickedEvent();
    void InterstitialAdOpenedEvent();
    void InterstitialAdClosedEvent();
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent(sw::admediation::Placement placement);
    void RewardedVideoAdShowFailedEvent(sw::admediation::AdError error);

    std::mutex lock_;
    std::deque<std::shared_ptr<const Callback>> safeCallback;
    // Set with a queued callback: an empty queue costs Update no lock.
    std::atomic<bool> queued_{false};
    std::shared_ptr<const Callback> onRewardSuccess;
    std::shared_ptr<const Callback> onRewardClose;
    std::shared_ptr<const Callback> onInterSuccess;
    bool subscribed_ = false;  // this adapter added SDK handlers (removed when it goes)

    static inline sw::Handle<AdsNetworkAdapter> instance_;
};
