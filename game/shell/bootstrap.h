// The boot object: survives every scene load and starts the ads facade as early
// as possible, so the network can load ads while the logo is on screen.
#pragma once
#include "engine/core/component.h"

class Bootstrap : public sw::Behaviour {
    SW_COMPONENT(Bootstrap)
public:
    bool preloadAds = true;

    void Awake() override;

private:
    void PreloadAds();
};
