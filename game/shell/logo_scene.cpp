// Logo scene: schedules the switch to the home scene.
#include "game/shell/logo_scene.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/shell/scene_defined.h"

// Schedules one delayed request for the home scene by its build index, 1. The callback captures
// nothing, so it does not need this component to be alive, and a refused load is logged.
void LogoScene::LoadScene() {
    sw::Tweens::DelayedCall(
        kLogoSeconds,
        [] {
            if (!sw::Engine::Current().LoadSceneAsync(static_cast<int>(SceneDefined::Index::Home)))
                sw::Log::Error("[Scene] The home scene (build index {0}) is not in the build settings",
                               static_cast<int>(SceneDefined::Index::Home));
        },
        true);
}
