// Result panel.
#include "game/ui/result_panel.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/player_data.h"
#include "game/shell/sound_manager.h"
#include "game/ui/hud_system.h"

namespace {
// An empty handle is skipped, so a button the template leaves unassigned changes nothing.
void SetShown(const sw::Handle<ButtonBase>& b, bool shown) {
    if (auto* button = b.Get()) button->gameObject()->SetActive(shown);
}
void SetShown(const sw::Handle<sw::GameObject>& go, bool shown) {
    if (auto* g = go.Get()) g->SetActive(shown);
}
}  // namespace

void ResultPanel::Start() {
    // The listeners hold a handle instead of a bare pointer: if the panel is gone when a click
    // arrives, Get gives null and nothing runs.
    sw::Handle<ResultPanel> self(this);
    auto bind = [self](const sw::Handle<ButtonBase>& b, void (ResultPanel::*fn)()) {
        if (auto* button = b.Get())
            button->onClick.AddListener([self, fn] {
                if (auto* p = self.Get()) (p->*fn)();
            });
    };
    bind(buttonNext, &ResultPanel::NextLevel);
    bind(buttonReplay, &ResultPanel::ReplayLevel);
    bind(buttonSkipLv, &ResultPanel::SkipLevel);
    bind(buttonX5, &ResultPanel::X5Reward);
}

// Sets the panel up for one outcome and clears what the last showing left behind. It has to run at
// each showing: the ways out set leaving and do not clear it, so without this call the buttons
// would stay dead.
void ResultPanel::InitResult(bool win) {
    isWin = win;
    leaving = false;
    watching = false;
    // Makes a ShowLater call from an earlier showing fail its check, so a stale delay can't bring
    // up the next-level button on a loss.
    ++showing;
    HideEffectCoin();
    SetShown(winContent, win);
    SetShown(loseContent, !win);
    SetShown(buttonNext, false);
    SetShown(buttonX5, false);
    SetShown(buttonReplay, false);
    SetShown(buttonSkipLv, false);
    if (win) {
        if (auto* t = rewardText.Get()) t->text = std::to_string(kReward);
        ActiveGift();
        SetShown(buttonX5, true);
        ShowLater(buttonNext, kButtonDelay);
    } else {
        SetShown(buttonSkipLv, true);
        ShowLater(buttonReplay, kButtonDelay);
    }
}

void ResultPanel::ShowLater(const sw::Handle<ButtonBase>& button, float delay) {
    sw::Handle<ResultPanel> self(this);
    // Copied by value: a delay started in showing 3 compares 3 with the counter, which a new
    // set-up meanwhile has moved to 4.
    const int at = showing;
    sw::Tweens::DelayedCall(
        delay,
        [self, button, at] {
            auto* p = self.Get();
            if (p && p->showing == at) SetShown(button, true);
        },
        true);
}

void ResultPanel::Later(float delay, void (*fn)(ResultPanel&)) {
    sw::Handle<ResultPanel> self(this);
    sw::Tweens::DelayedCall(
        delay,
        [self, fn] {
            if (auto* p = self.Get()) fn(*p);
        },
        true);
}

void ResultPanel::ActiveGift() {
    // The win stored the bar's step with the level: the panel only shows it.
    const float next = PlayerData::PercentGift();
    // With a step of a fifth, a stored 0.6 makes the bar run from 0.4 to 0.6. The floor of 0
    // covers a stored value smaller than one step.
    const float old = std::max(0.0f, next - kGiftStep);
    auto* slider = sliderGift.Get();
    if (slider) slider->value = old;
    // Tests the stored value captured here, not the slider's animated one, so rounding in the
    // tween can't decide whether the gift panel opens.
    auto open = [next] {
        if (next >= 1.0f)
            if (auto* hud = HUDSystem::Instance()) hud->ShowGift();
    };
    // Without a slider there is no tween to finish, so the full-bar check runs at once.
    if (!slider) {
        open();
        return;
    }
    sw::Handle<sw::Slider> s(slider);
    sw::Tweens::Float(slider, old, next, kGiftFill,
                      [s](float v) {
                          if (auto* sl = s.Get()) sl->value = v;
                      })
        .SetEase(sw::Ease::Linear)
        .SetUpdate(true)
        .OnComplete(open);
}

// The flag is a template argument because Later takes a plain function pointer: its lambda can't
// capture anything, but it can still use afterVideo as a constant.
template <bool afterVideo>
void ResultPanel::PayAndLeave() {
    // Stored now, shown as the coins land: a quit meanwhile keeps it.
    PlayerData::CollectReward(afterVideo ? kVideoReward : kReward);
    ShowEffectCoin(afterVideo);
    Later(kPayDelay, [](ResultPanel&) { PlayerData::PublishCoin(); });
    // By 1.5 seconds the slowest coin is done: up to 0.7 of delay, 0.7 of flight and 0.1 of
    // shrinking.
    Later(kLeaveDelay, [](ResultPanel& p) {
        p.Hide();
        if (auto* gm = GameManager::Instance()) gm->NextLevel(afterVideo);
    });
}

void ResultPanel::NextLevel() {
    // A video asked for in the same frame is being watched: its reward is the one to pay.
    if (leaving || watching) return;
    leaving = true;
    PayAndLeave<false>();
}

// Watches a rewarded video; when it pays and the panel is still there and not
// already on its way out, `step` takes the way out.
void ResultPanel::AfterVideo(void (*step)(ResultPanel&)) {
    if (leaving) return;
    auto* ads = AdsManager::Instance();
    if (!ads || !ads->HasRewardVideo() || watching) return;
    sw::Handle<ResultPanel> self(this);
    // Set before the call, so that if the closing callback runs inside ShowRewardVideo itself, its
    // false is the value that stays.
    watching = true;
    ads->ShowRewardVideo(
        [self, step] {
            auto* p = self.Get();
            if (!p || p->leaving) return;
            p->leaving = true;
            step(*p);
        },
        [self] {
            // Clears watching alone: after a video that did not pay, leaving is still false and
            // the other ways out work again.
            if (auto* p = self.Get()) p->watching = false;
        });
}

void ResultPanel::X5Reward() {
    AfterVideo([](ResultPanel& p) {
        if (auto* t = p.rewardText.Get()) t->text = std::to_string(kVideoReward);
        SetShown(p.buttonNext, false);
        SetShown(p.buttonX5, false);
        p.PayAndLeave<true>();
    });
}

void ResultPanel::SkipLevel() {
    AfterVideo([](ResultPanel& p) {
        SetShown(p.buttonReplay, false);
        SetShown(p.buttonSkipLv, false);
        p.Later(kSkipDelay, [](ResultPanel& panel) {
            panel.Hide();
            if (auto* gm = GameManager::Instance()) gm->SkipLevel();
        });
    });
}

void ResultPanel::ReplayLevel() {
    if (leaving || watching) return;
    leaving = true;
    Hide();
    if (auto* gm = GameManager::Instance()) gm->Replay();
}

sw::Vec3 ResultPanel::CoinTarget(const sw::Transform& coin) const {
    auto* target = moneyTarget.Get();
    sw::Transform* parent = coin.parent();
    sw::Rect to, from;
    sw::Vec2 scale{1, 1};
    // If any piece is missing the coin's target is its parent's origin; the scale test also keeps
    // the division below away from zero.
    if (!target || !parent || !sw::UI::ScreenRect(target->gameObject(), to) ||
        !sw::UI::ScreenRect(parent->gameObject(), from, &scale) || scale.x <= 0 || scale.y <= 0)
        return {0, 0, 0};
    // Screen pixels (y down) to the coins' canvas units (y up).
    const sw::Vec2 a = from.Center(), b = to.Center();
    // With a scale of 2, a counter 300 pixels right of the parent's centre and 400 above it gives
    // (150, 200): b.y - a.y is -400 there, and the minus turns it upward.
    return {(b.x - a.x) / scale.x, -(b.y - a.y) / scale.y, 0};
}

void ResultPanel::ShowEffectCoin(bool onVideo) {
    if (auto* sound = SoundManager::Instance()) sound->CoinSound();
    const size_t available = effectCoin.size();
    // The video reward sends every authored coin, the plain one at most seven; with only 5
    // authored, 5 fly.
    const size_t count = onVideo ? available : std::min<size_t>(kPlainCoins, available);
    for (size_t i = 0; i < count; ++i) {
        auto* rt = effectCoin[i].Get();
        if (!rt) continue;
        sw::Transform* item = rt->gameObject()->transform();
        const sw::Vec3 land = CoinTarget(*item) + sw::Vec3{-20, 0, 0};
        item->SetLocalPosition({sw::Random::Range(-50.0f, 50.0f), sw::Random::Range(-50.0f, 50.0f), 0});
        item->SetLocalScale({1, 1, 1});
        item->gameObject()->SetActive(true);
        sw::Tweens::LocalMove(item, land, 0.7f)
            .SetEase(sw::Ease::InExpo)
            .SetDelay(sw::Random::Range(0.0f, 0.7f))
            .SetUpdate(true)
            .OnComplete([item] {
                sw::Tweens::Scale(item, 0.8f, 0.1f).SetUpdate(true).OnComplete([item] {
                    item->gameObject()->SetActive(false);
                    item->SetLocalPosition({0, 0, 0});
                });
            });
    }
}

void ResultPanel::HideEffectCoin() {
    for (auto& h : effectCoin) {
        auto* rt = h.Get();
        if (!rt) continue;
        // Killed before the reset: a move still running from the last showing would otherwise drag
        // the coin away from the origin again.
        sw::Tweens::Kill(rt->gameObject()->transform());
        rt->gameObject()->transform()->SetLocalPosition({0, 0, 0});
        rt->gameObject()->SetActive(false);
    }
}
