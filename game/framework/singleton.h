// The single-instance family: generic bases that give a class one object,
// reached through its static Instance(). The kinds differ in what the object is
// (a component or a plain object), how Instance() finds one when none is
// registered, whether it survives scene loads, and what happens to a second one.
//
//   kind                       when nothing is registered               survives loads
//   SingletonFree<T>           scene search, else a new object (warning)  no
//   SingletonFreeAlive<T>      as SingletonFree                           yes
//   SingletonBind<T>           scene search, else empty (error)           no
//   SingletonBindAlive<T>      as SingletonBind                           yes
//   SingletonResources<T>      a copy of the template Templates/T/T       no
//   SingletonResourcesAlive<T> as SingletonResources                      yes
//   Singleton<T>               a new plain object, then Initialize()      process
//   Tarn::Singleton<T>         a new plain, disposable object (shared)    process
//   Tarn::SingletonBind<T>     scene search, else empty, silently         no
//   Tarn::SingletonBindAlive<T> as Tarn::SingletonBind                    yes
//
// Component kinds hold their instance through a sw::Handle, so a destroyed
// instance reads as empty even before its OnDestroy clears the static.
// In messages, {0} is the C++ name of T with its namespaces ("GameManager",
// "Tarn::Foo"); object and template names use the name without namespaces.
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/resources/resources.h"
#include "game/framework/type_name.h"

// Common base of the six component kinds of the global namespace. Derived
// classes that override Awake or OnDestroy must call the base step.
template <class T>
class SingletonMono : public sw::Behaviour {
public:
    virtual void PreLoad() {}

protected:
    // Registers this component. A second one (another component while one is
    // registered) is rejected with a warning: the registration is cleared and
    // the newcomer's object is destroyed at once, so nothing of it may be used
    // after this returns; OnRegistered is not called for it.
    void Awake() override {
        T* self = static_cast<T*>(this);
        if (T* registered = instance.Get(); registered && registered != self) {
            sw::Log::Warning("[MonoSingleton] Class {0} is initialized multiple times",
                             Tarn::Private::TypeFullName<T>());
            instance.Reset();
            sw::DestroyImmediate(gameObject());
            return;
        }
        instance = self;
        OnRegistered();
    }
    // The when-created step of the surviving kinds: marked to survive first, so a
    // rejected newcomer is marked too before it goes.
    void AwakeSurviving() {
        sw::DontDestroyOnLoad(gameObject());
        SingletonMono<T>::Awake();
    }
    virtual void OnRegistered() = 0;
    // Clears the registration, whichever component it held: the next Instance()
    // of a free or bound kind finds the survivor again by the scene search.
    void OnDestroy() override { instance.Reset(); }

    static inline sw::Handle<T> instance;
};

namespace Tarn::Private {
// Instance() of the free and bound kinds: the registered one, else any active T in the loaded scenes.
template <class T>
T* FindRegisteredOrInScenes(sw::Handle<T>& instance) {
    if (T* t = instance.Get()) return t;
    instance = sw::Engine::Current().FindObjectOfType<T>();
    return instance.Get();
}
// SingletonFree's missing instance, the same for every T: warned about, then an
// object named after T to carry a new one.
sw::GameObject* NewSingletonObject(const std::string& fullName, const std::string& shortName);
}  // namespace Tarn::Private

template <class T>
class SingletonFree : public SingletonMono<T> {
public:
    // Never empty: with no T in the scenes, a new object named after T is created with one.
    static T* Instance() {
        auto& instance = SingletonMono<T>::instance;
        if (T* t = Tarn::Private::FindRegisteredOrInScenes(instance)) return t;
        sw::GameObject* go = Tarn::Private::NewSingletonObject(Tarn::Private::TypeFullName<T>(),
                                                               Tarn::Private::TypeShortName<T>());
        instance = go->AddComponent<T>();
        return instance.Get();
    }

protected:
    void OnRegistered() override {}
};

template <class T>
class SingletonFreeAlive : public SingletonFree<T> {
protected:
    void Awake() override { this->AwakeSurviving(); }
};

template <class T>
class SingletonBind : public SingletonMono<T> {
public:
    // Empty (with an error) when no T is in the scenes.
    static T* Instance() {
        T* t = Tarn::Private::FindRegisteredOrInScenes(SingletonMono<T>::instance);
        if (!t)
            sw::Log::Error("[Singleton] Class {0} must be added to scene before run!",
                           Tarn::Private::TypeFullName<T>());
        return t;
    }

protected:
    void OnRegistered() override {}
};

template <class T>
class SingletonBindAlive : public SingletonBind<T> {
protected:
    void Awake() override { this->AwakeSurviving(); }
};

template <class T>
class SingletonResources : public SingletonMono<T> {
public:
    // No scene search: the first call instantiates the template and takes the T
    // on its root. A missing template or a copy without T logs an error and
    // leaves Instance() empty; a copy without T stays in the scene.
    static T* Instance() {
        auto& instance = SingletonMono<T>::instance;
        if (T* t = instance.Get()) return t;
        const std::string path = TemplatePath();
        sw::GameObject* copy = nullptr;
        if (auto tpl = sw::Resources::Load<sw::Template>(path)) copy = sw::Instantiate(tpl);
        instance = copy ? copy->GetComponent<T>() : nullptr;
        if (!instance)
            sw::Log::Error("[{0}] Wrong resources path: {1}!", Tarn::Private::TypeShortName<T>(), path);
        return instance.Get();
    }

protected:
    // "Templates/Foo/Foo" for a class Foo.
    static std::string TemplatePath() {
        const std::string& name = Tarn::Private::TypeShortName<T>();
        return sw::FormatComposite("Templates/{0}/{1}", {name, name});
    }
    void OnRegistered() override {}
};

template <class T>
class SingletonResourcesAlive : public SingletonResources<T> {
protected:
    void Awake() override { this->AwakeSurviving(); }
};

// A plain object made on first use and kept until the process ends. T needs a
// public parameterless constructor.
template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;
    static T& Instance() {
        if (!instance) {
            instance = std::make_unique<T>();
            static_cast<Singleton&>(*instance).Initialize();
        }
        return *instance;
    }
    virtual void Preload() {}

protected:
    virtual void Initialize() { initialized = true; }
    static inline std::unique_ptr<T> instance;
    bool initialized = false;
};

namespace Tarn {

// A plain, disposable object made on first use and held by shared ownership:
// Instance() hands out a share, and the registration is one share among them,
// so Dispose() never frees an object under whoever still holds it.
//
// Initialize runs as the last step of making an object: Instance() and New()
// build T through a final wrapper whose constructor calls it once T is whole
// (a virtual call from this base's constructor could not reach T's override).
// T needs a public or protected parameterless constructor and must not be final;
// an object of T made any other way is not initialized.
template <class T>
class Singleton {
public:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    // Destroying an object never touches the registration: the registered one is
    // only destroyed once it is unregistered and its last holder lets go.
    virtual ~Singleton() = default;

    // The registered object, made and initialized when there is none.
    static std::shared_ptr<T> Instance() {
        if (!instance) instance = New();
        return instance;
    }
    // A new initialized object of T, not registered.
    static std::shared_ptr<T> New() { return std::make_shared<Made>(); }

    // With an instance registered (whichever object it is): OnDispose on this
    // object, then drop the registration, so the next Instance() makes a new
    // one. The old object lives on for its holders. Without one, nothing happens.
    virtual void Dispose() {
        if (!instance) return;
        OnDispose();
        // May free this very object when nobody else holds it: nothing after this line touches it.
        instance.reset();
    }

protected:
    virtual void Initialize() {}
    virtual void OnDispose() {}

private:
    struct Made final : T {
        Made() { static_cast<Singleton&>(*this).Initialize(); }
    };
    static inline std::shared_ptr<T> instance;
};

namespace Private {

// Base of the framework bound kinds: registers silently, rejects a second one
// silently, and keeps its object alive across loads when KeepAlive() says so.
template <class T>
class ASingletonMono : public sw::Behaviour {
public:
    // An instance is registered and alive.
    static bool Initialized() { return static_cast<bool>(instance); }
    virtual void Preload() {}

protected:
    // Not for derived classes to replace: OnRegistered is their hook.
    void Awake() final {
        T* self = static_cast<T*>(this);
        if (T* registered = instance.Get(); registered && registered != self) {
            instance.Reset();
            sw::DestroyImmediate(gameObject());
            return;
        }
        instance = self;
        if (KeepAlive()) sw::DontDestroyOnLoad(gameObject());
        OnRegistered();
    }
    virtual void OnRegistered() = 0;
    // Clears the registration, whichever component it held.
    void OnDestroy() override { instance.Reset(); }
    virtual bool KeepAlive() const { return false; }

    static inline sw::Handle<T> instance;
};

}  // namespace Private

template <class T>
class SingletonBind : public Private::ASingletonMono<T> {
public:
    // The registered one, else any active T in the scenes, else empty; no message.
    static T* Instance() { return Private::FindRegisteredOrInScenes(Private::ASingletonMono<T>::instance); }

protected:
    void OnRegistered() override {}
};

template <class T>
class SingletonBindAlive : public SingletonBind<T> {
protected:
    bool KeepAlive() const override { return true; }
};

}  // namespace Tarn
