// The singletons' shared steps.
#include "game/framework/singleton.h"

#include "engine/core/scene.h"

namespace Tarn::Private {

// Returns a bare object in the active scene; SingletonFree's Instance() then adds T, whose Awake
// decides whether it survives scene loads.
sw::GameObject* NewSingletonObject(const std::string& fullName, const std::string& shortName) {
    sw::Log::Warning("[Singleton] Class {0} not found! Create empty instance", fullName);
    return sw::Engine::Current().activeScene().CreateGameObject(shortName);
}

}  // namespace Tarn::Private
