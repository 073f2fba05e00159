// The touch-gesture stand-in: turns the frame's swipes (pointer drags and
// touches recognised by the engine) and the arrow keys / WASD into calls of
// four authored method bindings, one per screen direction.
//
// The home scene binds up to GameManager.MoveUp, and so on: the camera looks at
// the board from the viewer's side with world +z (board up) pointing away and
// +x to the right, so a swipe toward the top of the screen moves the avatar
// away from the viewer.
#pragma once
#include "engine/core/component.h"
#include "engine/input/input.h"
#include "engine/resources/component_registry.h"

class SwipeControl : public sw::Behaviour {
    SW_COMPONENT(SwipeControl)
public:
    sw::MethodBinding onSwipeUp;
    sw::MethodBinding onSwipeDown;
    sw::MethodBinding onSwipeLeft;
    sw::MethodBinding onSwipeRight;
    bool useKeys = true;  // arrow keys and WASD count as swipes

    void Update() override;
    // Calls the binding of one direction (an unset binding does nothing).
    void Swipe(sw::SwipeDirection d);
};
