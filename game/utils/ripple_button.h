// RippleButton: a pressable button that answers a press with a ripple, a disc
// that spreads from the press point over the button and fades. Everything else
// (fields, press scale, click sound and callbacks, invoke-once) is ButtonBase's.
//
// The ripple is drawn by two children made on the first press: "Ripple", which
// fills the button and clips what is under it to the button's rect, and the disc
// itself. It runs on real time, so a paused game still answers presses, and it
// is hidden when the button is disabled. No ripple on a button that is not
// interactable or not laid out under a canvas.
#pragma once
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ui/button_base.h"

class RippleButton : public ButtonBase {
    SW_COMPONENT(RippleButton)
public:
    sw::Color rippleColor{1, 1, 1, 0.35f};  // at the start; the alpha fades to 0
    float rippleTime = 0.4f;                // seconds to spread over the button and fade

    void OnPointerDown(const sw::PointerEventData& e) override;
    void OnDisable() override;

    // The disc while a ripple plays, else null.
    sw::Image* ripple() const;

private:
    void StartRipple(sw::Vec2 screenPoint);
    void HideRipple();
    sw::GameObject* Holder();

    sw::Handle<sw::GameObject> holder_;
    sw::Handle<sw::Image> disc_;
    sw::Tween tween_;
};

// Registers RippleButton with ButtonBase's authored fields and methods and its own.
void RegisterRippleButton();
