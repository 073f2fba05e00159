// Ads facade.
#include "game/ads/ads_manager.h"

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"

// Finds the manager through the handle; when it is null, builds a new object in the active scene,
// so a call can create the manager as a side effect. Use Initialized to ask without creating.
AdsManager* AdsManager::Instance() {
    if (AdsManager* m = instance_.Get()) return m;
    sw::GameObject* go = sw::Engine::Current().activeScene().CreateGameObject("AdsManager");
    instance_ = go->AddComponent<AdsManager>();
    return instance_.Get();
}

bool AdsManager::Initialized() {
    return instance_.Get() != nullptr;
}

void AdsManager::Awake() {
    if (!instance_) {
        instance_ = this;
    } else if (instance_.Get() != this) {
        // A second manager takes its whole object down and returns before adding an adapter, so
        // instance_ keeps pointing at the first.
        sw::DestroyImmediate(gameObject());
        return;
    }
    sw::DontDestroyOnLoad(gameObject());
    AdsNetworkAdapter* adapter = gameObject()->AddComponent<AdsNetworkAdapter>();
    adapter_ = adapter;
    sw::Log::Info("{0}", adapter->gameObject()->Name());
    adapter->OnRewardVideoAdLoaded.Subscribe(this, "OnRewardItemAvailable",
                                             [self = sw::Handle<AdsManager>(this)] {
                                                 if (self) self->OnRewardItemAvailable();
                                             });
}

bool AdsManager::IsRemovedAds() const {
    // Only the key's presence counts, not its value: a stored 0 would remove ads just as the 1
    // from SetRemovedAds does.
    return sw::PreferenceStore::HasKey(RemoveAdsKey);
}

void AdsManager::SetRemovedAds() {
    sw::PreferenceStore::SetInt(RemoveAdsKey, 1);
    DestroyBanner();
}

void AdsManager::Preload(sw::Transform* parent) {
    transform()->SetParent(parent);
}

// Not a pure query: when no interstitial is ready, the adapter requests one, so asking early helps
// a later show.
bool AdsManager::HasInters() {
    if (IsRemovedAds() || !useAdNetwork) return false;
    AdsNetworkAdapter* a = adapter_.Get();
    return a && a->HasInterstitial();
}

// The ads-removed flag is not consulted here: rewarded videos stay on offer after SetRemovedAds.
bool AdsManager::HasRewardVideo() {
    if (!useAdNetwork) return false;
    AdsNetworkAdapter* a = adapter_.Get();
    return a && a->HasRewardVideo();
}

void AdsManager::ShowBanner() {
    if (IsRemovedAds() || !useAdNetwork) return;
    if (AdsNetworkAdapter* a = adapter_.Get()) a->ShowBanner();
}

void AdsManager::HideBanner() {
    if (IsRemovedAds() || !useAdNetwork) return;
    if (AdsNetworkAdapter* a = adapter_.Get()) a->HideBanner();
}

void AdsManager::DestroyBanner() {
    // Must not test the ads-removed flag as ShowBanner and HideBanner do: SetRemovedAds stores the
    // flag first, and the banner would then stay up.
    if (!useAdNetwork) return;
    if (AdsNetworkAdapter* a = adapter_.Get()) a->DestroyBanner();
}

AdsManager::Callback AdsManager::Wrap(Callback callback) {
    return [callback = std::move(callback), self = sw::Handle<AdsManager>(this)] {
        // The caller's callback runs while isAdShowing is still true; the flag drops after it,
        // even when the callback is empty. The handle covers a manager destroyed before the ad
        // ends.
        if (callback) callback();
        if (self) self->OnShowAdFinished();
    };
}

void AdsManager::ShowInterstitial(Callback callback) {
    if (IsRemovedAds()) {
        if (callback) callback();
        return;
    }
    isAdShowing = true;
    Callback wrapped = Wrap(std::move(callback));
    AdsNetworkAdapter* a = adapter_.Get();
    if (useAdNetwork && a && a->HasInterstitial()) {
        // Reset only when an interstitial is really handed to the adapter, not when the request
        // falls through.
        countPlay = 0;
        a->ShowInterstitial(std::move(wrapped));
        return;
    }
    // Nothing to show: the wrapped callback runs inside this call, so isAdShowing is false again
    // on return.
    wrapped();
}

void AdsManager::ShowRewardVideo(Callback onSuccess, Callback onClosed) {
    isAdShowing = true;
    Callback success = Wrap(std::move(onSuccess));
    Callback closed = Wrap(std::move(onClosed));
    AdsNetworkAdapter* a = adapter_.Get();
    if (useAdNetwork && a && a->HasRewardVideo()) {
        a->ShowRewardVideo(std::move(success), std::move(closed));
        return;
    }
    // No video means no reward: onSuccess is dropped and only the close path runs.
    closed();
}

void AdsManager::OnApplicationFocus(bool focus) {
    if (!isAdShowing) return;
    sw::Log::Info("OnApplicationFocus: focus={0}, isAdShowing={1}", focus, isAdShowing);
    // Losing focus during an ad keeps the frame loop running behind it.
    sw::Application::SetRunInBackground(!focus);
}
