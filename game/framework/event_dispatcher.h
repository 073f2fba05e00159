// The event bus front: one process-wide EventDispatcher through which
// components publish event records (EventKey) and subscribe to them. Dispatch
// calls every listener of the record's type at once, on the publisher's stack.
// Components remove their own listeners (the bus keeps each until removed).
//
//   Tarn::EventDispatcher::Instance()->AddListener<EventKey::HasMove>(this, &Panel::OnMove);
//   Tarn::EventDispatcher::Instance()->Dispatch(EventKey::HasMove{});
//   Tarn::EventDispatcher::Instance()->RemoveListener<EventKey::HasMove>(this, &Panel::OnMove);
//
// See event_observer.h for identity, order and changes made during a dispatch.
#pragma once
#include <memory>

#include "game/framework/event_key.h"
#include "game/framework/event_observer.h"
#include "game/framework/singleton.h"

namespace Tarn {

class EventDispatcher : public Singleton<EventDispatcher> {
public:
    template <EventRecord T, class C, class M>
    requires std::is_member_function_pointer_v<M>
    void AddListener(C* receiver, M method) { ParamsEventObserver().AddListener<T>(receiver, method); }
    // A callable taking one T or nothing, with an identity of the caller's choosing.
    template <EventRecord T, class F>
    requires(std::is_invocable_v<F&, T> || std::is_invocable_v<F&>) void AddListener(int32_t identity,
                                                                                     F callback) {
        ParamsEventObserver().AddListener<T>(identity, std::move(callback));
    }
    template <EventRecord T>
    void AddRecordListener(int32_t identity, Observer::ParamsEventObserver::Action onRecord) {
        ParamsEventObserver().AddRecordListener<T>(identity, std::move(onRecord));
    }

    template <EventRecord T, class C, class M>
    requires std::is_member_function_pointer_v<M>
    void RemoveListener(C* receiver, M method) { ParamsEventObserver().RemoveListener<T>(receiver, method); }
    template <EventRecord T>
    void RemoveListener(int32_t identity) {
        ParamsEventObserver().RemoveListener<T>(identity);
    }

    template <EventRecord T>
    void Dispatch(T eventParams) {
        ParamsEventObserver().Dispatch<T>(std::move(eventParams));
    }

    template <EventRecord T>
    std::size_t ListenerCount() {
        return ParamsEventObserver().ListenerCount<T>();
    }

private:
    Observer::ParamsEventObserver& ParamsEventObserver() {
        if (!paramsEventObserver) paramsEventObserver = std::make_unique<Observer::ParamsEventObserver>();
        return *paramsEventObserver;
    }
    std::unique_ptr<Observer::ParamsEventObserver> paramsEventObserver;
};

}  // namespace Tarn
