// An optional camera for the 3D view. Without one the renderer frames every
// visible mesh of the scene; with one it looks from the component's
// transform (position, rotation: forward is local +z) or, when `frameScene`
// is set, only borrows its angles and margins for the automatic framing.
#pragma once
#include "engine/core/math.h"
#include "engine/render/render_component.h"

namespace sw {

class Camera : public RenderComponent {
    SW_COMPONENT(Camera)
public:
    Camera() : RenderComponent(RenderRole::Camera) {}
    float fieldOfView = 40;  // vertical, degrees
    bool frameScene = true;  // fit the scene's bounds instead of using the transform
    float pitch = 57;        // degrees below the horizon, for framing
    float margin = 0.05f;    // fraction of the view left free on each side, for framing
    Color backgroundTop{0.62f, 0.80f, 0.96f, 1};
    Color backgroundBottom{0.98f, 0.86f, 0.90f, 1};
};

// Marks a UI widget the 3D view is framed clear of (the HUD's counter at the top,
// the hint at the bottom). A widget that hides keeps its room until the next
// board, so the board does not jump when it goes.
class ViewInset : public Behaviour {
    SW_COMPONENT(ViewInset)
};

}  // namespace sw
