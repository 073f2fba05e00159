// The ads facade: the one entry point through which the game asks for ads.
// Hides the network behind the ads-removed flag ("NO_ADS") and the authored
// switch `useAdNetwork`, owns the adapter (a second component on its own
// object), and keeps `isAdShowing` from a show request until the show's
// wrapped callback has run. Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/ads/ads_network_adapter.h"
#include "game/ads/notification.h"

namespace sw {
class Transform;
}

class AdsManager : public sw::Behaviour {
    SW_COMPONENT(AdsManager)
public:
    using Callback = sw::Callback<void()>;
    static constexpr const char* RemoveAdsKey = "NO_ADS";

    // Creates the facade (an object "AdsManager") when none exists.
    static AdsManager* Instance();
    static bool Initialized();

    Notification onRewardCoinAvailable;
    Notification onRewardItemAvailable;
    bool useAdNetwork = true;
    bool useAdBackup = false;
    float countPlay = 0;
    bool isAdShowing = false;

    bool IsRemovedAds() const;
    void SetRemovedAds();
    void Preload() {}
    void Preload(sw::Transform* parent);
    bool HasInters();
    bool HasRewardVideo();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    // `callback` runs once the interstitial closes, or at once when none can be shown.
    void ShowInterstitial(Callback callback);
    // `onSuccess` runs only for a view that earned the reward; `onClosed` when the
    // video closes or fails, or at once when none can be shown.
    void ShowRewardVideo(Callback onSuccess, Callback onClosed);
    void OnRewardCoinAvailable() { onRewardCoinAvailable.Raise(); }
    void OnRewardItemAvailable() { onRewardItemAvailable.Raise(); }

    AdsNetworkAdapter* adapter() const { return adapter_.Get(); }

    void Awake() override;
    void OnApplicationFocus(bool focus) override;

private:
    void OnShowAdFinished() { isAdShowing = false; }
    Callback Wrap(Callback callback);

    sw::Handle<AdsNetworkAdapter> adapter_;
    static inline sw::Handle<AdsManager> instance_;
};
