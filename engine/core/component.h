// Components: what the engine creates from scenes and templates and calls at
// fixed moments. Lifecycle, for each Behaviour:
//   Awake      once, when created; deferred until its GameObject is first active in the hierarchy
//   OnEnable   after Awake, and at every enabling
//   Start      once, before its first Update; for a loaded scene or an instantiated
//              template every Awake/OnEnable of the batch runs before any Start
//   Update     every frame while enabled and active
//   OnDisable  at every disabling, and before destruction
//   OnDestroy  once, when destroyed (only if Awake ran)
//   OnApplicationPause(bool), OnApplicationFocus(bool)
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/object.h"

namespace sw {

class GameObject;
class Transform;

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // Registered type name ("GameManager"), used by templates and logs.
    virtual const char* TypeName() const = 0;

    template <class T>
    T* GetComponent() const;

protected:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    friend struct EngineInternal;
    GameObject* gameObject_ = nullptr;
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    // Enabled and its GameObject active in the hierarchy.
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Not overridden: the update walk drops this behaviour after its first call.
    virtual void Update() { updates_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    friend struct EngineInternal;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and no OnDisable since
    bool startQueued_ = false;
    bool batchPending_ = false;  // awaiting the end of a creation batch
    int registryIndex_ = -1;     // slot in the engine's list of behaviours
    int updateIndex_ = -1;       // slot in its list of behaviours with their own Update
    uint64_t created_ = 0;       // creation number, the order of that list
    bool updates_ = true;
};

// Declares the type name of a component class: put in the class body.
#define SW_COMPONENT(Type)                          \
public:                                             \
    static constexpr const char* kTypeName = #Type; \
    const char* TypeName() const override {         \
        return kTypeName;                           \
    }

}  // namespace sw
