// The backdrop that dims the game behind a panel. Panels stack (a gift over the
// result card, the can't-save notice over either), and stacked backdrops would
// darken the game twice: only the frontmost open panel's dim shows. A hidden dim
// still takes presses, so nothing below a panel can be tapped.
#pragma once
#include "engine/core/component.h"

class PanelDim : public sw::Behaviour {
    SW_COMPONENT(PanelDim)
public:
    void Awake() override;
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }

    // Shows the authored dim when this panel is the frontmost dimmed one under its canvas.
    void Refresh();

private:
    float alpha_ = 0;  // the authored dim
};
