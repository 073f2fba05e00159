// The engine runtime: scenes, the frame loop, time, and the global functions
// (Destroy, Instantiate, FindObjectOfType) the game calls.
//
// Frame order (Engine::Frame):
//   1. input: the platform has filled Input; FramePhase::Input hooks deliver it
//   2. pending Starts, in queue order; a Start that creates objects gets their
//      Starts in this same phase, a component created later in the frame waits
//      for the next frame's start phase
//   3. Update of every active, enabled, started Behaviour, in creation order;
//      then FramePhase::AfterUpdate hooks
//   4. routines (frame-stepped coroutines), then FramePhase::Routines hooks
//   5. FramePhase::Tweens hooks: tweens and delayed calls
//   6. a scene load requested in an earlier frame takes effect
//   7. deferred destruction (Destroy called during or before the frame), then
//      FramePhase::LateFrame hooks
//   8. rendering (by the platform, after Frame returns)
// Clocks: a frame's dt is the time since the previous frame, so a wait or tween
// begun in frame N first advances in frame N+1 (one begun between frames: in the
// next frame). Callbacks that add or remove objects are safe everywhere: each
// phase walks a snapshot and skips what died meanwhile.
// One Engine exists at a time; Engine::Current() reaches it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/signal.h"

namespace sw {

struct Time {
    float deltaTime = 0;  // scaled
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double time = 0;          // scaled time since start-up
    double unscaledTime = 0;  // real time since start-up
    double realtimeSinceStartup = 0;
    int64_t frameCount = 0;
};

// A per-frame hook run in a fixed phase (routines, tweens, audio).
enum class FramePhase { Input, AfterUpdate, Routines, Tweens, LateFrame };

class Engine {
public:
    Engine();
    ~Engine();
    static Engine& Current();
    static bool HasCurrent();

    // Advance one frame by dt seconds of real time.
    void Frame(double dt);

    Time& time() { return time_; }

    // Scenes. Build indices map to scene assets through the loader set here.
    using SceneBuilder = Callback<void(Scene&)>;
    // `path` is the scene asset's path ("Scenes/Home"), when it comes from one.
    void SetSceneBuilder(int buildIndex, std::string name, SceneBuilder build, std::string path = {});
    // Replaces the current scene at the end of the frame after the next one
    // (asynchronous); surviving objects carry over. Returns false for an unknown index.
    bool LoadSceneAsync(int buildIndex);
    void LoadSceneNow(int buildIndex);  // synchronous, for tests and start-up
    Scene& activeScene();
    Scene& persistentScene();
    bool isLoadingScene() const;
    // Whether a scene is registered at buildIndex; the build index of the scene
    // called `name` (its name, its asset path, or a path ending in its name), or -1.
    bool HasScene(int buildIndex) const;
    int SceneBuildIndex(const std::string& name) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) {
        if (auto* t = activeScene().FindObjectOfType<T>(includeInactive)) return t;
        return persistentScene().FindObjectOfType<T>(includeInactive);
    }

    // Destruction: deferred to the end of the frame, or immediate.
    void Destroy(GameObject* go);
    void Destroy(Component* c);
    void DestroyImmediate(GameObject* go);
    void DestroyImmediate(Component* c);
    void DontDestroyOnLoad(GameObject* go);

    // Copies a live object (with its children and components) under parent.
    GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);

    // Broadcast to every Behaviour of every loaded scene.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);

    // Emitted once per frame at its phase (tweens, audio, watchers); connect to run there.
    Signal<>& OnPhase(FramePhase phase);

    // Moves `go` and its children to `scene` (ownership included).
    void MoveToScene(GameObject* go, Scene* scene);
    // Distinguishes engines that were created one after another at the same address.
    uint64_t serial() const { return serial_; }
    bool inFrame() const;
    // Real seconds until a routine is next due to step: 0 when one waits for the next
    // frame, infinity when none waits on time. A backend with nothing moving may
    // sleep this long without delaying the game.
    double SecondsUntilNextRoutine() const;
    // Asked during a frame by whatever has work for the next one that no routine or
    // tween announces (a search run in slices, a load left for a quiet frame): a
    // backend that sleeps while nothing moves keeps the frames coming instead.
    void WantNextFrame();
    bool nextFrameWanted() const;

private:
    // The phases of Frame, in order.
    void AdvanceClock(double dt);
    void RunHooks(FramePhase phase);
    void RunStarts();
    void RunUpdates();
    void RunRoutines();
    void RunPendingSceneLoad();
    void RunDestruction();

    friend struct EngineInternal;  // engine/core/engine_internal.h
    friend int StartRoutine(Behaviour*, RoutineFn);
    friend void StopRoutine(int);
    friend void StopAllRoutines(Behaviour*);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Time time_;
    uint64_t serial_;
};

// Global shorthands over Engine::Current().
inline Time& GetTime() {
    return Engine::Current().time();
}
inline void Destroy(GameObject* go) {
    Engine::Current().Destroy(go);
}
inline void Destroy(Component* c) {
    Engine::Current().Destroy(c);
}
inline void DestroyImmediate(GameObject* go) {
    Engine::Current().DestroyImmediate(go);
}
inline void DontDestroyOnLoad(GameObject* go) {
    Engine::Current().DontDestroyOnLoad(go);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectOfType<T>(includeInactive);
}

}  // namespace sw
