// The boot object: survives every scene load so the ads facade can live under it.
// The ads facade is not part of the game yet, so PreloadAds only notes the request.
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
