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
#include <type_traits>

#include "engine/core/kind.h"
#include "engine/core/object.h"

namespace sw {

class GameObject;
class Transform;
template <class T>
struct KindTag;

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    Component* AsComponent() override { return this; }
    // Registered type name ("GameManager"), used by templates and logs.
    virtual const char* TypeName() const = 0;

    template <class T>
    T* GetComponent() const;

    // The Kind of its most derived class that declares one (SW_COMPONENT, SW_KIND).
    const Kind* kind() const { return kind_; }
    // An interface it implements apart from its chain of classes (SW_INTERFACES), or null.
    virtual void* InterfaceOf(const Kind&) { return nullptr; }

protected:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    friend struct EngineInternal;
    GameObject* gameObject_ = nullptr;

private:
    template <class T>
    friend struct KindTag;
    // Each class's tag calls this as the object is built, bases first.
    void RecordKind(const Kind& k) {
        if (kind_ == &k) return;
        k.parent.store(kind_, std::memory_order_relaxed);
        kind_ = &k;
    }
    const Kind* kind_ = nullptr;
};

template <class T>
struct KindTag {
    explicit KindTag(T* self) { static_cast<Component*>(self)->RecordKind(KindOf<T>()); }
};

// Gives a class its own Kind, so a lookup by it finds it and its subclasses:
// put in the class body (SW_COMPONENT includes it).
#define SW_KIND(Type)                                           \
public:                                                         \
    using SwKindSelf = Type;                                    \
                                                                \
private:                                                        \
    [[no_unique_address]] ::sw::KindTag<Type> swKindTag_{this}; \
                                                                \
public:

// The component as a T (a class with its own Kind), or null: what a
// dynamic_cast would give, from the chain of Kinds.
template <class T>
T* KindCast(Component* c) {
    static_assert(std::is_same_v<typename T::SwKindSelf, T>, "T needs SW_COMPONENT or SW_KIND in its body");
    return c && IsKind(c->kind(), KindOf<T>()) ? static_cast<T*>(c) : nullptr;
}
template <class T>
const T* KindCast(const Component* c) {
    return KindCast<T>(const_cast<Component*>(c));
}

// The interface I of a component that lists it in SW_INTERFACES, or null.
template <class I>
I* InterfaceCast(Component* c) {
    return c ? static_cast<I*>(c->InterfaceOf(KindOf<I>())) : nullptr;
}

namespace detail {
template <class... I, class S>
void* InterfaceIn(S* self, const Kind& k) {
    void* found = nullptr;
    ((found = found ? found : &k == &KindOf<I>() ? static_cast<void*>(static_cast<I*>(self)) : nullptr), ...);
    return found;
}
}  // namespace detail

// The interfaces a component answers InterfaceCast for: put in the class body,
// naming every interface it implements, inherited ones too.
#define SW_INTERFACES(...)                                      \
public:                                                         \
    void* InterfaceOf(const ::sw::Kind& k) override {           \
        return ::sw::detail::InterfaceIn<__VA_ARGS__>(this, k); \
    }

class Behaviour : public Component {
    SW_KIND(Behaviour)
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

// Declares the type name and the Kind of a component class: put in the class body.
#define SW_COMPONENT(Type)                          \
    SW_KIND(Type)                                   \
    static constexpr const char* kTypeName = #Type; \
    const char* TypeName() const override {         \
        return kTypeName;                           \
    }

}  // namespace sw
