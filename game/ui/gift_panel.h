// The gift panel, opened when the gift bar is full: draws a gift (a skin the
// player lacks, else a trail the player lacks, else 1000 coins; one random try
// for each kind), shakes the closed box, reveals the gift, and lets the player
// claim it for a rewarded video or give it up. Either way the bar starts over.
#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "game/progress/shop_hard_data.h"
#include "game/ui/button_base.h"
#include "game/ui/panel.h"

class GiftPanel : public Panel {
    SW_COMPONENT(GiftPanel)
public:
    sw::GameObject* WayOn() const override {
        return buttonLoseIt.Get() ? buttonLoseIt->gameObject() : nullptr;
    }
    enum class GiftType { Char = 0, Trail = 1, Money = 2 };
    static constexpr int kFirstGiftSkin = 3;   // skins 0 to 2 are never gifts
    static constexpr int kFirstGiftTrail = 1;  // nor trail 0
    static constexpr int kGiftCoins = 1000;
    static constexpr float kShakeTime = 1.3f;
    static constexpr float kRevealTime = 0.3f;
    static constexpr float kLoseItDelay = 0.75f;
    static constexpr float kCloseDelay = 0.5f;

    int value = 0;  // the skin id, the trail id or the coins of the gift
    // Authored.
    sw::Handle<sw::GameObject> giftBox;
    sw::Handle<sw::Image> contentChar;
    sw::Handle<sw::Image> contentTrail;
    sw::Handle<sw::GameObject> money;
    sw::Handle<ButtonBase> buttonClaim;
    sw::Handle<ButtonBase> buttonLoseIt;
    sw::Handle<sw::Text> giftName;  // authored, optional; names the gift as it is revealed
    GiftType giftType = GiftType::Money;
    std::shared_ptr<ShopHardData> shopData;

    void Claim();
    void LoseIt();

    void OnEnable() override;
    void Start() override;

private:
    void InitGift();
    std::string NameOfGift() const;  // "Mint skin", "Fire trail", "1000 coins"
    // Puts a copy of the avatar's own model of the gift (its skin's character or
    // its trail) in `content`'s "Model" view; without an avatar, or a view, the
    // flat icon shows.
    void ShowModel(sw::Image* content);
    void GiftAnim(sw::GameObject* gift);
    int showing = 0;  // counts showings, so the reveal of an earlier one is dropped
};
