// Until the result screens exist, the windowed front ends need a finished level
// to lead somewhere: on ShowResult this component waits a moment of real time,
// then shows an interstitial when one is ready and, once it closes, ends the
// level and spawns the one LevelUnlock now names (the next one after a win, the
// same one after a loss). Headless runs leave it off, so a finished level only
// publishes its result.
#pragma once
#include "engine/core/component.h"

class ResultAutoAdvance : public sw::Behaviour {
    SW_COMPONENT(ResultAutoAdvance)
public:
    float delay = 1.0f;  // real seconds from the result to the next spawn

    // Whether components created from now on start enabled; the front ends turn it on
    // before the home scene loads. Off by default.
    static void SetEnabledByDefault(bool on);
    static bool EnabledByDefault();

    void Awake() override;
    void OnDestroy() override;

private:
    void OnShowResult();
    void Advance();
    bool listening = false;
};
