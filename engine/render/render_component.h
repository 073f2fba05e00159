// The base of the components the renderer's walk reads. Each says what it is,
// so the walk looks at a component once instead of trying a cast per type.
#pragma once
#include <cstdint>

#include "engine/core/component.h"

namespace sw {

enum class RenderRole : uint8_t {
    Mesh,       // MeshRenderer
    Text,       // TextMesh
    Trail,      // TrailRenderer
    Particles,  // ParticleSystem
    Camera,     // Camera
    Pose,       // Animator: its pose moves the object and everything under it
    MinSize,    // MinScreenSize: starts a group kept readable on screen
    View,       // ModelView: its models are drawn into a UI rect, not the world
};

class RenderComponent : public Behaviour {
    SW_KIND(RenderComponent)
    RenderRole role() const { return role_; }

protected:
    explicit RenderComponent(RenderRole role) : role_(role) {}

private:
    RenderRole role_;
};

}  // namespace sw
