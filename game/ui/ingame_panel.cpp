// In-game panel and coin counter.
#include "game/ui/ingame_panel.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/input/input.h"
#include "game/ads/ads_manager.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/player_data.h"
#include "game/shell/sound_manager.h"
#include "game/ui/hud_system.h"

namespace {
// Turns the in-game panel's buttons and keys into calls on the game manager, the HUD and the
// stored player data, and keeps the coin label in step with the balance. A hint needs the board's
// search answer, so one asked too early waits in a flag that the frame update checks, then runs
// through the same handler as a press. Payment comes before the hint is shown. The coin label
// hears balance changes through the event bus and counts from the last total it settled on.
void SetShown(const sw::Handle<ButtonBase>& b, bool shown) {
    if (auto* button = b.Get()) button->gameObject()->SetActive(shown);
}
void Bind(const sw::Handle<ButtonBase>& b, sw::Callback<void()> fn) {
    if (auto* button = b.Get()) button->onClick.AddListener(std::move(fn));
}
}  // namespace

void IngamePanel::Awake() {
    Tarn::EventDispatcher::Instance()->AddListener<EventKey::HasMove>(this, &IngamePanel::HasMove);
    // Set once the bus holds this panel, so OnDestroy skips the removal for a panel destroyed
    // before its Awake ran.
    listening = true;
    sw::Handle<IngamePanel> self(this);
    // Wraps a method in a callback that holds a handle rather than a raw pointer, so a press after
    // the panel is gone does nothing.
    auto call = [self](void (IngamePanel::*fn)()) {
        return [self, fn] {
            if (auto* p = self.Get()) (p->*fn)();
        };
    };
    Bind(buttonShop, call(&IngamePanel::OpenShop));
    Bind(buttonSoundOn, call(&IngamePanel::OnClickSound));
    Bind(buttonSoundOff, call(&IngamePanel::OnClickSound));
    Bind(buttonReplay, call(&IngamePanel::OnReplay));
    Bind(buttonHint, call(&IngamePanel::OnHint));
    Bind(buttonDeadEndReplay, call(&IngamePanel::OnReplay));
}

// Passes the stored setting back through UpdateUISound, so each showing starts with the sound
// button that matches it.
void IngamePanel::OnEnable() {
    UpdateUISound(PlayerData::IsSound());
}

void IngamePanel::Update() {
    UpdateHint();
    const bool replay = sw::Input::GetKeyDown(sw::Key::R), sound = sw::Input::GetKeyDown(sw::Key::M);
    if (!replay && !sound) return;
    auto* hud = HUDSystem::Instance();
    // The keys act just when this panel is on top, so R pressed over an open prompt does not
    // restart the board behind it.
    if (!hud || hud->Top() != this) return;
    // As the buttons would: their click sound, then their action.
    if (auto* s = SoundManager::Instance()) s->PlayButtonSound();
    // If both keys go down in one frame, one click sound plays and the sound is switched before
    // the replay.
    if (sound) OnClickSound();
    if (replay) OnReplay();
}

void IngamePanel::OnDestroy() {
    if (listening)
        Tarn::EventDispatcher::Instance()->RemoveListener<EventKey::HasMove>(this, &IngamePanel::HasMove);
}

void IngamePanel::StartNewLevel(int level) {
    if (auto* t = levelTxt.Get()) t->text = LevelLabel(level);
    // Brings back the shop button that HasMove hid during the level before.
    SetShown(buttonShop, true);
    // A request still waiting was made for the earlier board; kept, it could charge the player for
    // a hint on this one.
    hintAsked = false;
}

void IngamePanel::UpdateHint() {
    auto* gm = GameManager::Instance();
    // A finished board does not count as a dead end, so the notice goes away once the level is
    // over.
    const bool deadEnd = gm && gm->IsDeadEnd() && !gm->IsFinish();
    if (auto* notice = deadEndNotice.Get(); notice && notice->activeSelf() != deadEnd)
        notice->SetActive(deadEnd);
    // The flag is cleared before OnHint runs, since OnHint may set it again; clearing it
    // afterwards would lose that request.
    if (hintAsked && gm && !gm->SearchPending()) {
        hintAsked = false;
        OnHint();
    }
}

// Checks run from free to paid: a finished level, a pending search or a board without a known win
// returns before any charge, and a hint already paid for is shown again for free.
void IngamePanel::OnHint() {
    auto* gm = GameManager::Instance();
    if (!gm || gm->IsFinish()) return;
    // Nothing is charged for a board whose answer is not known yet.
    if (gm->SearchPending()) {
        hintAsked = true;
        return;
    }
    const auto& answer = gm->SearchAnswer();
    if (!answer || answer->kind != sw::rules::SearchAnswer::Kind::Win) {
        // Shows the notice at once instead of waiting for the next UpdateHint.
        if (auto* notice = deadEndNotice.Get(); notice && gm->IsDeadEnd()) notice->SetActive(true);
        return;
    }
    if (gm->HintPaid()) return gm->ShowHint();
    auto* ads = AdsManager::Instance();
    if (ads && ads->HasRewardVideo()) {
        // The callback looks the game manager up again, because the one seen here may be gone by
        // the time the video ends. PayHint comes first, so later hints find HintPaid set.
        ads->ShowRewardVideo(
            [] {
                if (auto* g = GameManager::Instance()) {
                    g->PayHint();
                    g->ShowHint();
                }
            },
            {});
        return;
    }
    // Reached when no rewarded video is ready. A balance equal to the price is enough; one coin
    // less raises the not-enough-gold event and leaves the hint unpaid.
    if (PlayerData::Coin() < GameManager::kHintPrice) {
        Tarn::EventDispatcher::Instance()->Dispatch(EventKey::NotEnoughGold());
        return;
    }
    PlayerData::AddCoin(-GameManager::kHintPrice);
    gm->PayHint();
    gm->ShowHint();
}

// Runs on the bus's move event; the shop stays hidden until StartNewLevel shows it again.
void IngamePanel::HasMove() {
    SetShown(buttonShop, false);
}

void IngamePanel::OpenShop() {
    if (auto* hud = HUDSystem::Instance()) hud->ShowShop();
}

void IngamePanel::OnReplay() {
    if (auto* gm = GameManager::Instance()) gm->Replay();
}

void IngamePanel::OnClickSound() {
    // Read before UpdateUISound overwrites it, since the old value decides between stopping and
    // starting the theme. Without a sound manager the setting and the buttons still change.
    const bool was = PlayerData::IsSound();
    UpdateUISound(!was);
    auto* sound = SoundManager::Instance();
    if (!sound) return;
    if (was)
        sound->StopTheme();
    else
        sound->PlayTheme();
}

void IngamePanel::UpdateUISound(bool isActive) {
    PlayerData::SetIsSound(isActive);
    SetShown(buttonSoundOn, isActive);
    SetShown(buttonSoundOff, !isActive);
}

// ---- CurencyInfo ------------------------------------------------------------

void CurencyInfo::SetLabel(int value) {
    if (auto* t = valueText.Get()) t->text = std::to_string(value);
}

// Takes the balance without counting. This also catches up on changes that OnValueChange skipped
// while the label was inactive.
void CurencyInfo::OnEnable() {
    lastValue = PlayerData::Coin();
    SetLabel(lastValue);
}

void CurencyInfo::Start() {
    Tarn::EventDispatcher::Instance()->AddListener<EventKey::CoinChange>(this, &CurencyInfo::OnValueChange);
    // From here on AttachListener and DetachListener do nothing, so a late attach cannot subscribe
    // the label a second time.
    hasAssign = true;
}

void CurencyInfo::OnDestroy() {
    Tarn::EventDispatcher::Instance()->RemoveListener<EventKey::CoinChange>(this,
                                                                            &CurencyInfo::OnValueChange);
}

void CurencyInfo::AttachListener() {
    if (!hasAssign)
        Tarn::EventDispatcher::Instance()->AddListener<EventKey::CoinChange>(this,
                                                                             &CurencyInfo::OnValueChange);
}

void CurencyInfo::DetachListener() {
    if (!hasAssign)
        Tarn::EventDispatcher::Instance()->RemoveListener<EventKey::CoinChange>(this,
                                                                                &CurencyInfo::OnValueChange);
}

void CurencyInfo::OnValueChange(EventKey::CoinChange record) {
    if (!gameObject()->activeInHierarchy()) return;
    changedValue = record.numberChange;
    CurrentValue = PlayerData::Coin();
    // A change of one coin either way is written at once, while a reward of 200 is counted. The
    // count starts from lastValue because the stored balance already holds the new total.
    if (changedValue < -1 || changedValue > 1) {
        IETextCounter(valueText, lastValue, CurrentValue);
        return;
    }
    SetLabel(CurrentValue);
    lastValue = CurrentValue;
}

void CurencyInfo::IETextCounter(sw::Handle<sw::Text> text, int currentCoin, int target) {
    // The sign matters for the duration: 100 to 300 is a step of 200 and takes kLongCount, while
    // 300 to 100 is a step of -200 and takes kShortCount.
    const int start = currentCoin;
    // In 64 bits: a count across the whole int range must not overflow.
    const float duration = static_cast<long long>(target) - start > kLongCountStep ? kLongCount : kShortCount;
    auto show = [text](int value) {
        if (auto* t = text.Get()) t->text = std::to_string(value);
    };
    sw::StartRoutine(
        this, [this, text, show, start, target, duration, timer = 0.0f, first = true]() mutable -> sw::Wait {
            // The first pass adds no time, so the count begins exactly at the start value.
            if (!first) timer += sw::GetTime().deltaTime;
            first = false;
            if (timer < duration) {
                const float c = std::clamp(timer / duration, 0.0f, 1.0f);
                // Subtracted as floats, since the int difference could overflow. From 100 to 300
                // the span is 200, so halfway through the label reads 200.
                const float span = static_cast<float>(target) - static_cast<float>(start);
                show(static_cast<int>(static_cast<float>(start) + span * c));
                return sw::Wait::Frame();
            }
            // Writes the exact target, which the rounded float steps may miss. lastValue moves
            // just here, when the count is complete.
            show(target);
            lastValue = target;
            return sw::Wait::Done();
        });
}
