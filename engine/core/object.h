// Base of everything the engine owns, and the weak handles code keeps to it.
//
// Ownership: a Scene owns its GameObjects, a GameObject owns its Components.
// Nobody else keeps a raw pointer across frames: they keep a Handle<T>, which
// reads as empty once the object has been destroyed (immediately, or at the
// end of the frame for a deferred Destroy).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace sw {

class Object;
class Component;
class GameObject;

// Shared between an object and every handle to it; cleared when the object dies.
struct LivenessToken {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t InstanceId() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    // False once the object has been destroyed (its OnDestroy has run).
    bool IsAlive() const { return token_->object != nullptr; }
    // Marked for destruction at the end of the frame.
    bool IsDestroyPending() const { return destroyPending_; }
    // Inside its own destruction (OnDisable/OnDestroy are running or ran).
    bool IsDestroying() const { return destroying_; }

    const std::shared_ptr<LivenessToken>& Token() const { return token_; }

    // What the object is, without RTTI: each returns itself from its own class.
    virtual Component* AsComponent() { return nullptr; }
    virtual GameObject* AsGameObject() { return nullptr; }

protected:
    friend class Scene;
    friend class GameObject;
    friend class Engine;
    friend struct EngineInternal;
    void MarkDead() { token_->object = nullptr; }
    std::string name_;
    bool destroying_ = false;
    bool destroyPending_ = false;

private:
    uint64_t id_;
    std::shared_ptr<LivenessToken> token_;
};

// A weak reference. Empty when default-constructed, set to null, or when the
// object it names has been destroyed. Compare with == by identity.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* obj) {  // NOLINT: implicit on purpose, handles are made from live objects
        if (obj) {
            token_ = obj->Token();
            ptr_ = obj;
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : Handle(other.Get()) {}

    // The object, or nullptr when empty or destroyed.
    T* Get() const { return (token_ && token_->object) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        token_.reset();
        ptr_ = nullptr;
    }

    template <class U>
    bool operator==(const Handle<U>& o) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(o.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    std::shared_ptr<LivenessToken> token_;
    T* ptr_ = nullptr;
};

}  // namespace sw
