// The engine runtime: scenes, the frame loop, time, and the global functions
// (Destroy, Instantiate, FindObjectOfType) the game calls.
//
// Frame order (Engine::Frame):
//   1. input: the platform has filled Input; swipes and pointer events are delivered
//   2. pending Starts (components created since the last start phase, in creation order)
//   3. Update of every active, enabled Behaviour
//   4. routines (frame-stepped coroutines)
//   5. tweens and delayed calls
//   6. scene loads that have completed take effect
//   7. deferred destruction (Destroy called during the frame)
//   8. rendering (by the platform, after Frame returns)
// One Engine exists at a time; Engine::Current() reaches it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace sw {

struct Time {
    float deltaTime = 0;          // scaled
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double time = 0;              // scaled time since start-up
    double unscaledTime = 0;      // real time since start-up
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
    using SceneBuilder = std::function<void(Scene&)>;
    void SetSceneBuilder(int buildIndex, std::string name, SceneBuilder build);
    // Replaces the current scene at the end of the frame after the next one
    // (asynchronous); surviving objects carry over. Returns false for an unknown index.
    bool LoadSceneAsync(int buildIndex);
    void LoadSceneNow(int buildIndex);  // synchronous, for tests and start-up
    Scene& activeScene();
    Scene& persistentScene();
    bool isLoadingScene() const;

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

    // Per-frame hooks of other modules (tweens, routines); returns an id for removal.
    int AddFrameHook(FramePhase phase, std::function<void()> fn);
    void RemoveFrameHook(int id);

    // Internal: lifecycle bookkeeping called by GameObject/Scene.
    void QueueStart(Behaviour* b);
    // Start-batching: while a batch is open (scene load, template instantiation),
    // Awake/OnEnable are collected and run when the batch closes.
    void BeginCreationBatch();
    void EndCreationBatch();
    bool InCreationBatch() const;
    void RunAwake(Behaviour* b);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Time time_;
};

// Global shorthands over Engine::Current().
inline Time& GetTime() { return Engine::Current().time(); }
inline void Destroy(GameObject* go) { Engine::Current().Destroy(go); }
inline void Destroy(Component* c) { Engine::Current().Destroy(c); }
inline void DestroyImmediate(GameObject* go) { Engine::Current().DestroyImmediate(go); }
inline void DontDestroyOnLoad(GameObject* go) { Engine::Current().DontDestroyOnLoad(go); }
template <class T>
T* FindObjectOfType(bool includeInactive = false) { return Engine::Current().FindObjectOfType<T>(includeInactive); }

}  // namespace sw
