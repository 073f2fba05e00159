// The panels the HUD routes to, with the calls the HUD makes on them. Their
// screens (buttons, labels, flows) are built on these classes; a panel whose
// template is not authored yet is simply not shown.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "game/ui/button_base.h"
#include "game/ui/panel.h"

// On screen while a level is played.
class IngamePanel : public Panel {
    SW_COMPONENT(IngamePanel)
public:
    sw::Handle<ButtonBase> buttonShop;

    // Called by the HUD at every level start, after the panel is shown.
    virtual void StartNewLevel(int levelStart);
    // The level the label shows, "Level 7".
    static std::string LevelLabel(int level) { return "Level " + std::to_string(level); }
};

// Shown when a level ends.
class ResultPanel : public Panel {
    SW_COMPONENT(ResultPanel)
public:
    // Called by the HUD after the panel is shown: win or lose content.
    virtual void InitResult(bool isWin);
    bool isWin = false;
};

class GiftPanel : public Panel {
    SW_COMPONENT(GiftPanel)
};

// The not-enough-coins notice.
class EnoughGoldPopup : public Panel {
    SW_COMPONENT(EnoughGoldPopup)
};

// The ad-not-ready notice.
class AdNotReady : public Panel {
    SW_COMPONENT(AdNotReady)
};

// The one-time rate prompt.
class RateUI : public Panel {
    SW_COMPONENT(RateUI)
};
