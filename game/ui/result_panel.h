// The result panel, shown when a level ends. A win offers 50 coins, or 250
// for a rewarded video, and moves the gift bar on by a fifth (the gift panel
// opens when it is full); a loss offers replay, or a skip for a video. Paid
// coins fly to the coin counter. Every way out hides the panel and hands over
// to the level flow; once one is taken the other buttons do nothing until the
// panel is shown again.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "game/gameplay/game_manager.h"
#include "game/ui/button_base.h"
#include "game/ui/panel.h"

class ResultPanel : public Panel {
    SW_COMPONENT(ResultPanel)
public:
    sw::GameObject* WayOn() const override { return buttonNext.Get() ? buttonNext->gameObject() : nullptr; }
    static constexpr int kReward = GameManager::kWinReward;
    static constexpr int kVideoReward = 250;
    static constexpr float kGiftStep = GameManager::kGiftStep;
    static constexpr int kPlainCoins = 7;        // coins that fly for the plain reward
    static constexpr float kButtonDelay = 1.0f;  // the second button of each outcome
    static constexpr float kPayDelay = 0.5f;
    static constexpr float kLeaveDelay = 1.5f;  // from a reward to the next level
    static constexpr float kSkipDelay = 0.5f;
    static constexpr float kGiftFill = 0.5f;  // the bar's tween

    // Authored.
    sw::Handle<sw::GameObject> winContent;
    sw::Handle<sw::GameObject> loseContent;
    sw::Handle<ButtonBase> buttonNext;
    sw::Handle<ButtonBase> buttonReplay;
    sw::Handle<ButtonBase> buttonX5;
    sw::Handle<ButtonBase> buttonSkipLv;
    sw::Handle<sw::Text> rewardText;
    sw::Handle<sw::Slider> sliderGift;
    sw::Handle<sw::RectTransform> moneyTarget;
    std::vector<sw::Handle<sw::RectTransform>> effectCoin;  // at least kPlainCoins

    // Called by the HUD right after showing the panel.
    virtual void InitResult(bool isWin);
    bool isWin = false;
    // A way out was taken since the panel was last set up.
    bool leaving = false;
    // A rewarded video was asked for and has not closed: the other ways out wait for it.
    bool watching = false;

    void NextLevel();
    void ReplayLevel();
    void SkipLevel();
    void X5Reward();

    void Start() override;

private:
    void ActiveGift();
    void ShowEffectCoin(bool onVideo);
    void HideEffectCoin();
    // Shows `button` after `delay` real seconds, unless the panel was set up again meanwhile.
    void ShowLater(const sw::Handle<ButtonBase>& button, float delay);
    // Runs fn on this panel after `delay` real seconds, if it is still there.
    void Later(float delay, void (*fn)(ResultPanel&));
    // Pays the reward (250 after a video, else 50) with the coins flying, then leads on.
    template <bool afterVideo>
    void PayAndLeave();
    void AfterVideo(void (*step)(ResultPanel&));
    // Where a coin flies to: the coin counter, in the coins' parent space.
    sw::Vec3 CoinTarget(const sw::Transform& coin) const;
    int showing = 0;  // counts set-ups, so a delayed call of an earlier showing is dropped
};
