// Scene loading through the engine, with the waiting routine owned by an object
// that survives scene loads (the caller's own object may be in the scene going away).
#include "game/utils/scenes.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

// Has no behaviour of its own; it is the component that the waiting routines of LoadSceneAsync run
// on.
class SceneLoadRunner : public sw::Behaviour {
    SW_COMPONENT(SceneLoadRunner)
};

sw::Handle<SceneLoadRunner> runner;

// Made on first use and shared by later loads; if it has been destroyed, the handle is empty and a
// new one is made. It starts in the active scene, so DontDestroyOnLoad is what carries it across
// the switch.
SceneLoadRunner* Runner() {
    if (SceneLoadRunner* r = runner.Get()) return r;
    sw::Engine& e = sw::Engine::Current();
    sw::GameObject* go = e.activeScene().CreateGameObject("Scenes");
    e.DontDestroyOnLoad(go);
    runner = go->AddComponent<SceneLoadRunner>();
    return runner.Get();
}

// Returns a negative index for an unknown name, after logging it. Callers test for >= 0 because 0
// is a valid build index.
int IndexOf(const std::string& name, const char* op) {
    int index = sw::Engine::Current().SceneBuildIndex(name);
    if (index < 0) sw::Log::Error("[Scenes] {0}: no scene named '{1}' in the build settings", op, name);
    return index;
}

bool Known(int buildIndex, const char* op) {
    if (sw::Engine::Current().HasScene(buildIndex)) return true;
    sw::Log::Error("[Scenes] {0}: no scene with build index {1} in the build settings", op, buildIndex);
    return false;
}

}  // namespace

bool Scenes::ReloadScene() {
    sw::Engine& e = sw::Engine::Current();
    int index = e.activeScene().buildIndex();
    // Checked here, although LoadScene checks again, so that the error names the current scene and
    // not just an index.
    if (!e.HasScene(index)) {
        sw::Log::Error("[Scenes] ReloadScene: the current scene '{0}' is not in the build settings",
                       e.activeScene().name());
        return false;
    }
    return LoadScene(index);
}

bool Scenes::LoadScene(int buildIndex) {
    if (!Known(buildIndex, "LoadScene")) return false;
    sw::Engine& e = sw::Engine::Current();
    // During a frame true means the request was accepted, and the old scene is still active on
    // return. Outside a frame the new scene is already in.
    if (e.inFrame()) return e.LoadSceneAsync(buildIndex);
    e.LoadSceneNow(buildIndex);
    return true;
}

bool Scenes::LoadScene(const std::string& name) {
    int index = IndexOf(name, "LoadScene");
    return index >= 0 && LoadScene(index);
}

bool Scenes::LoadSceneAsync(int buildIndex, sw::Callback<void()> onLoaded) {
    if (!Known(buildIndex, "LoadSceneAsync")) return false;
    sw::Engine& e = sw::Engine::Current();
    if (!e.LoadSceneAsync(buildIndex)) return false;
    // The scene object is new at every switch: compare identities, not indices, so a
    // reload of the current scene is seen too.
    const sw::Scene* before = &e.activeScene();
    // Runs once per frame until it returns Done. Everything is captured by value because the
    // routine outlives this call.
    sw::StartRoutine(Runner(), [before, buildIndex, onLoaded = std::move(onLoaded)]() -> sw::Wait {
        sw::Engine& engine = sw::Engine::Current();
        const sw::Scene& now = engine.activeScene();
        if (&now == before) {
            // The old scene is still active: wait while a load is pending, otherwise the request
            // was dropped and waiting would not end.
            if (engine.isLoadingScene()) return sw::Wait::Frame();
            sw::Log::Warning("[Scenes] LoadSceneAsync: the load of scene {0} was dropped; no callback",
                             buildIndex);
        } else if (now.buildIndex() != buildIndex) {
            sw::Log::Warning(
                "[Scenes] LoadSceneAsync: scene {0} was replaced by '{1}' before it loaded; no callback",
                buildIndex, now.name());
        } else if (onLoaded) {
            onLoaded();
        }
        return sw::Wait::Done();
    });
    // Says that the load was accepted, not that it finished; the callback may still be dropped in
    // the cases above.
    return true;
}

bool Scenes::LoadSceneAsync(const std::string& name, sw::Callback<void()> onLoaded) {
    int index = IndexOf(name, "LoadSceneAsync");
    return index >= 0 && LoadSceneAsync(index, std::move(onLoaded));
}
