// The rate prompt and the two notices. RateUI takes one to five stars: a high
// rating opens the game's store page, a low one thanks and closes, maybe-later
// puts it off (for good after the third time). EnoughGoldPopup offers coins
// for a rewarded video when a purchase lacks them; AdNotReady only closes.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/ui/button_base.h"
#include "game/ui/panel.h"

class RateUI : public Panel {
    SW_COMPONENT(RateUI)
public:
    sw::GameObject* WayOn() const override { return maybe.Get() ? maybe->gameObject() : nullptr; }
    static constexpr const char* kPackageId = "com.stackway.game";
    static constexpr int kHighFrom = 4;         // ratings from here open the store
    static constexpr int kMaybeLaterLimit = 3;  // put off this often, the prompt is done with
    static constexpr float kLowClose = 1.5f;
    static constexpr float kHighClose = 0.75f;

    // Authored.
    sw::Handle<sw::GameObject> rate1;                     // the view after a high rating
    sw::Handle<sw::GameObject> rate2;                     // the view after a low one
    std::vector<sw::Handle<sw::GameObject>> stars;        // filled stars of rate1, in star order
    std::vector<sw::Handle<sw::GameObject>> starsFrame2;  // filled stars of rate2
    sw::Handle<ButtonBase> maybe;
    std::string link = std::string("market://details?id=") + kPackageId;
    int starCount = 0;
    bool rated = false;  // a star was taken in this showing; later presses wait for the close

    // Bound to every star button in the template; the button's object name is its star count.
    void ButtonStarClicked();
    void MaybeLater();

    void OnEnable() override { rated = false; }
    void Start() override;

private:
    void LowStar();
    void HighStar();
};

class EnoughGoldPopup : public Panel {
    SW_COMPONENT(EnoughGoldPopup)
public:
    sw::GameObject* WayOn() const override { return buttonOK.Get() ? buttonOK->gameObject() : nullptr; }
    static constexpr int kVideoCoins = 200;
    sw::Handle<ButtonBase> buttonOK;
    sw::Handle<ButtonBase> buttonWatch;

    void WatchAd();
    void Start() override;
};

class AdNotReady : public Panel {
    SW_COMPONENT(AdNotReady)
public:
    sw::GameObject* WayOn() const override { return buttonOk.Get() ? buttonOk->gameObject() : nullptr; }
    sw::Handle<ButtonBase> buttonOk;
    void Start() override;
};
