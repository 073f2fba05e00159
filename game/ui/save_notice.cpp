// The can't-save notice.
#include "game/ui/save_notice.h"

#include "engine/core/engine.h"
#include "engine/prefs/preference_store.h"
#include "engine/tween/tween.h"
#include "game/ui/hud_system.h"

void SaveFailedNotice::Start() {
    sw::Handle<SaveFailedNotice> self(this);
    if (auto* b = buttonOk.Get())
        b->onClick.AddListener([self] {
            if (auto* p = self.Get()) p->Hide();
        });
}

void SaveFailedNotice::Watch() {
    // For the whole run: the store outlives every scene.
    static sw::ScopedConnection watching;
    watching = sw::PreferenceStore::onSaveFailed().Connect([](const std::string&) {
        failed = true;
        TellPending();
    });
}

void SaveFailedNotice::TellPending() {
    if (!failed || told) return;
    // Found, never made: a HUD created here would outlive the scene it was meant for.
    auto* hud = sw::FindObjectOfType<HUDSystem>();
    if (!hud) return;
    told = true;
    // After this frame's starts: the first level's panel, shown from the board's Start, stays behind it.
    sw::Handle<HUDSystem> h(hud);
    sw::Tweens::DelayedCall(
        0,
        [h] {
            if (auto* live = h.Get())
                if (auto* notice = live->Show<SaveFailedNotice>({}, HUDSystem::ShowType::KeepCurrent))
                    notice->transform()->SetAsLastSibling();
        },
        true);
}

void SaveFailedNotice::Reset() {
    failed = false;
    told = false;
}
