// A 3D view inside the canvas UI: the object carrying it is a UI rect, and the
// 3D models below it are drawn by the renderer into that rect (a camera of its
// own, depth cleared) instead of into the world, turning slowly about their
// vertical axis. Hidden while another widget covers the rect's centre.
#pragma once
#include "engine/render/render_component.h"

namespace sw {

class ModelView : public RenderComponent {
    SW_COMPONENT(ModelView)
public:
    ModelView() : RenderComponent(RenderRole::View) {}
    float spin = 30;  // degrees per second of real time
    // Whole turns from when the view shows (or shows another model), then it rests
    // facing front, so a screen left alone stops redrawing; 0: turns for ever.
    int turns = 0;
    float distance = 2;        // camera distance from the focus point
    float focusHeight = 0.4f;  // height of the point looked at, model units
    float pitch = 12;          // degrees the camera looks down
    float fieldOfView = 30;    // vertical, degrees
};

// Registers ModelView; RegisterEngineTypes calls it.
void RegisterModelView();

}  // namespace sw
