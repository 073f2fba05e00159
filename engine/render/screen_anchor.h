// Pins an object's label to the screen instead of the board: the move counter
// and the swipe hint stay whole and readable whatever the board's size or the
// screen's shape. The object's TextMesh is drawn flat at the anchor; its
// children are part of the label and are not drawn in the 3D scene.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace sw {

class ScreenAnchor : public Behaviour {
    SW_COMPONENT(ScreenAnchor)
public:
    Vec2 anchor{0.5f, 0.1f};  // centre of the label: 0..1 of the screen, x from the left, y from the top
    float size = 0.1f;        // height of a capital, as a share of the width a portrait phone would have
    std::string glyph;        // drawn above the text: "" none, "swipe" a finger swiping up
};

// Registers ScreenAnchor with its authored fields; RegisterEngineTypes calls it.
void RegisterScreenAnchor();

}  // namespace sw
