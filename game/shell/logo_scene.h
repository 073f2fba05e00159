// The logo scene's one component: one real second on the logo, then the home scene.
#pragma once
#include "engine/core/component.h"

class LogoScene : public sw::Behaviour {
    SW_COMPONENT(LogoScene)
public:
    // Seconds of real time the logo stays; ignores the time scale.
    static constexpr float kLogoSeconds = 1.0f;
    void Start() override { LoadScene(); }

private:
    void LoadScene();
};
