// A second placement for a widget on a screen wider than tall: the shop puts
// its preview beside the list there, where stacking them leaves the list too
// short for one row of cells. The authored placement holds otherwise.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

class LandscapeRect : public sw::Behaviour {
    SW_COMPONENT(LandscapeRect)
public:
    sw::Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, sizeDelta{100, 100},
        anchoredPosition{0, 0};

    void Awake() override;
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void Refresh();

private:
    sw::Vec2 upright_[5]{};  // the authored placement, in the order above
};
