// Scene components that hold one event-bus subscription whose life follows
// the component: EvenDisableListener while it is enabled on an active object,
// EventDestroyListener from its creation to its destruction. Add one to an
// object, then hand it the callback with SetListener; that subscribes at once.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "game/framework/event_dispatcher.h"

namespace Tarn::Observer {

class EventListenerBase : public sw::Behaviour {
public:
    // Binds a listener of T (a method taking one T or nothing) and subscribes it.
    // A later SetListener replaces the switch without calling the old one: what
    // the old one subscribed stays subscribed.
    template <EventRecord T, class C, class M>
    requires std::is_member_function_pointer_v<M>
    void SetListener(C* receiver, M method) {
        Bind([receiver, method](bool on) {
            if (on)
                EventDispatcher::Instance()->AddListener<T>(receiver, method);
            else
                EventDispatcher::Instance()->RemoveListener<T>(receiver, method);
        });
    }
    // A callable taking one T or nothing, with an identity of the caller's choosing:
    // ListenerIdentity::Of, or a constant >= 0. Every subscription calls this one
    // callable, so a mutable one keeps its state across disabling and enabling.
    template <EventRecord T, class F>
    requires(std::is_invocable_v<F&, T> || std::is_invocable_v<F&>) void SetListener(int32_t identity,
                                                                                     F callback) {
        Bind([identity, shared = std::make_shared<F>(std::move(callback))](bool on) {
            if (!on)
                EventDispatcher::Instance()->RemoveListener<T>(identity);
            else if constexpr (std::is_invocable_v<F&, T>)
                EventDispatcher::Instance()->AddListener<T>(identity, [shared](const T& e) { (*shared)(e); });
            else
                EventDispatcher::Instance()->AddListener<T>(identity, [shared] { (*shared)(); });
        });
    }

protected:
    // Subscribes with true, unsubscribes with false; empty until SetListener.
    sw::Callback<void(bool)> listener;
    void Switch(bool on) {
        if (listener) listener(on);
    }

private:
    void Bind(sw::Callback<void(bool)> onOff) {
        listener = std::move(onOff);
        listener(true);
    }
};

}  // namespace Tarn::Observer

namespace Tarn {

// Subscribed while enabled on an active object: every enabling subscribes,
// every disabling (including the one before destruction) unsubscribes.
class EvenDisableListener : public Observer::EventListenerBase {
    SW_COMPONENT(EvenDisableListener)
public:
    void OnEnable() override { Switch(true); }
    void OnDisable() override { Switch(false); }
};

// Subscribed from SetListener until the component is destroyed.
class EventDestroyListener : public Observer::EventListenerBase {
    SW_COMPONENT(EventDestroyListener)
public:
    void Awake() override { Switch(true); }
    void OnDestroy() override { Switch(false); }
};

}  // namespace Tarn
