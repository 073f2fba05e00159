// Keeps a widget at the size it would have if the canvas showed the whole
// reference height. Sideways the HUD's canvas grows its units so buttons stay
// thumb-sized; the board's own labels (the counter, the swipe hint) would grow
// with them and leave the board no room, so they keep their upright size.
#pragma once
#include "engine/core/component.h"

class ReferenceSize : public sw::Behaviour {
    SW_COMPONENT(ReferenceSize)
public:
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void Refresh();
};
