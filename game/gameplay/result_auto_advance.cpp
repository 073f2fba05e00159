// Level hand-over for the windowed front ends.
#include "game/gameplay/result_auto_advance.h"

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/ads/ads_manager.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/player_data.h"

namespace {
bool enabledByDefault = false;
}

void ResultAutoAdvance::SetEnabledByDefault(bool on) { enabledByDefault = on; }
bool ResultAutoAdvance::EnabledByDefault() { return enabledByDefault; }

void ResultAutoAdvance::Awake() {
    // With the default off, the component's own enabled state stands; the listener is registered
    // in either case.
    if (enabledByDefault) SetEnabled(true);
    Tarn::EventDispatcher::Instance()->AddListener<EventKey::ShowResult>(this, &ResultAutoAdvance::OnShowResult);
    listening = true;
}

void ResultAutoAdvance::OnDestroy() {
    if (listening)
        Tarn::EventDispatcher::Instance()->RemoveListener<EventKey::ShowResult>(this, &ResultAutoAdvance::OnShowResult);
}

void ResultAutoAdvance::OnShowResult() {
    // A disabled component stays subscribed, so whether it may act is decided here, when the
    // result arrives.
    if (!isActiveAndEnabled()) return;
    // The delayed call holds a handle, not this: if the component is destroyed during the wait,
    // Get() gives null and no spawn follows.
    sw::Handle<ResultAutoAdvance> self(this);
    sw::Tweens::DelayedCall(delay, [self] {
        if (auto* a = self.Get()) a->Advance();
    }, true);
}

// As the level flow will: an interstitial first when one is ready, the spawn when it closes.
void ResultAutoAdvance::Advance() {
    // Captures nothing, so it still works if this component is gone by the time the ad closes. The
    // manager and the unlocked level are looked up at that moment.
    auto spawn = [] {
        auto* gm = GameManager::Instance();
        if (!gm) return;
        gm->Clear();
        gm->SpawnBoard(PlayerData::LevelUnlock());
    };
    AdsManager* ads = AdsManager::Instance();
    if (ads->HasInters())
        ads->ShowInterstitial(spawn);
    else
        spawn();
}
