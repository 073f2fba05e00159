// The listener tables of the event bus: EventObserver<K, V> keeps, per key, an
// insertion-ordered table of callbacks by listener identity code;
// ParamsEventObserver keys it by event record type and wraps the callers'
// callbacks. Main thread only; no locks.
//
// Changing a table while it is being dispatched (a listener that adds or
// removes listeners of the record type being dispatched) is defined:
//   - the dispatch calls the entries present when it began, in order;
//   - an entry removed before its turn is skipped;
//   - an entry added during the dispatch is first called by the next dispatch;
//   - an entry replaced before its turn is called with its new callback;
//   - a callback that removes or replaces itself finishes running safely.
// The bus catches nothing: an exception from a listener ends the dispatch and
// reaches the publisher; the tables stay as the listeners left them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/kind.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/framework/event_key.h"
#include "game/framework/listener_identity.h"
#include "game/framework/type_name.h"

namespace Tarn::Observer {

template <class K, class V>
class EventObserver {
public:
    using Action = sw::Callback<void(const V&)>;

    EventObserver() = default;
    virtual ~EventObserver() = default;
    EventObserver(const EventObserver&) = delete;
    EventObserver& operator=(const EventObserver&) = delete;

    // Calls the listeners of key with obj, in table order; nothing when the key has no table.
    void Dispatch(const K& key, const V& obj) {
        if (Listeners* table = Find(key)) table->Call(obj);
    }

    // Whether key has a table (made by its first registration, never removed), and its size.
    bool HasTable(const K& key) const { return Find(key) != nullptr; }
    std::size_t ListenerCount(const K& key) const {
        const Listeners* table = Find(key);
        return table ? table->Count() : 0;
    }

protected:
    // Insert, or replace in place: a code already present keeps its turn.
    void AddByHashCode(const K& key, int32_t hashCode, Action action) {
        Listeners* table = Find(key);
        if (!table) table = tables.emplace_back(Table{key, std::make_unique<Listeners>()}).listeners.get();
        table->Set(hashCode, std::move(action));
    }
    // An absent code, or a key without a table, is ignored; an emptied table stays.
    void RemoveByHashCode(const K& key, int32_t hashCode) {
        if (Listeners* table = Find(key)) table->Remove(hashCode);
    }

    // One key's listeners in call order. Removal during a dispatch leaves a hole
    // that the outermost dispatch of this table closes when it ends.
    class Listeners {
    public:
        void Set(int32_t code, Action action) {
            auto shared = std::make_shared<const Action>(std::move(action));
            if (Entry* e = Find(code)) {
                e->action = std::move(shared);
                return;
            }
            entries.push_back({code, std::move(shared)});
        }
        void Remove(int32_t code) {
            Entry* e = Find(code);
            if (!e) return;
            e->action.reset();
            if (depth > 0) {
                holes = true;
                return;
            }
            entries.erase(entries.begin() + (e - entries.data()));
        }
        std::size_t Count() const {
            std::size_t n = 0;
            for (const Entry& e : entries) n += e.action ? 1 : 0;
            return n;
        }

        void Call(const V& obj) {
            struct Depth {
                Listeners& table;
                explicit Depth(Listeners& t) : table(t) { ++table.depth; }
                ~Depth() {
                    if (--table.depth == 0 && table.holes) table.Compact();
                }
            } guard(*this);
            const std::size_t count =
                entries.size();  // entries added from here on wait for the next dispatch
            for (std::size_t i = 0; i < count; ++i) {
                // A local owner keeps the callback alive if it removes or replaces itself.
                std::shared_ptr<const Action> action = entries[i].action;
                if (action) (*action)(obj);
            }
        }

    private:
        struct Entry {
            int32_t code;
            std::shared_ptr<const Action> action;  // null: removed during a dispatch
        };
        // A key's listeners are few: a scan costs less than a hash index, and no index to keep.
        // A removed entry (a hole left by a dispatch) no longer holds its code.
        Entry* Find(int32_t code) {
            for (Entry& e : entries)
                if (e.code == code && e.action) return &e;
            return nullptr;
        }
        void Compact() {
            std::erase_if(entries, [](const Entry& e) { return !e.action; });
            holes = false;
        }
        std::vector<Entry> entries;
        int depth = 0;
        bool holes = false;
    };

    // One per key that ever had a listener: a few tens at most, so a scan beats a hash map
    // in time and in code. Each table has its own node, so one being dispatched stays put
    // while listeners add other keys.
    struct Table {
        K key;
        std::unique_ptr<Listeners> listeners;
    };
    Listeners* Find(const K& key) const {
        for (const Table& t : tables)
            if (t.key == key) return t.listeners.get();
        return nullptr;
    }
    std::vector<Table> tables;
};

// The bus's table: keyed by event record type, holding wrappers that hand each
// typed listener its own copy of the record. A listener is identified by its
// receiving object and method (or the code the caller gives), not by the
// wrapper: registering the same pair again replaces the entry in place.
// A receiver that is an engine object is held by handle: once destroyed it is
// no longer called, though its entry stays until it is removed.
class ParamsEventObserver : public EventObserver<const sw::Kind*, IEventParams> {
public:
    using EventObserver::Dispatch;

    // A method taking one T (by value or reference: it gets a copy), or nothing.
    template <EventRecord T, class C, class M>
    requires std::is_member_function_pointer_v<M>
    void AddListener(C* receiver, M method) {
        AddByHashCode(&sw::KindOf<T>(), ListenerIdentity::Of(receiver, method), Wrap<T>(receiver, method));
    }
    // A callback with an identity of the caller's choosing: ListenerIdentity::Of, or a constant >= 0.
    // It takes one T (by value: its own copy; or by const reference) or nothing.
    template <EventRecord T, class F>
    requires std::is_invocable_v<F&, T>
    void AddListener(int32_t identity, F callback) {
        AddByHashCode(&sw::KindOf<T>(), identity,
                      [callback = std::move(callback)](const IEventParams& p) mutable {
                          callback(static_cast<const T&>(p));
                      });
    }
    template <EventRecord T, class F>
    requires(std::is_invocable_v<F&> && !std::is_invocable_v<F&, T>) void AddListener(int32_t identity,
                                                                                      F callback) {
        AddByHashCode(&sw::KindOf<T>(), identity,
                      [callback = std::move(callback)](const IEventParams&) mutable { callback(); });
    }
    // A callback on the record's base, to cast by itself: one callable serves many record types.
    template <EventRecord T>
    void AddRecordListener(int32_t identity, Action onRecord) {
        AddByHashCode(&sw::KindOf<T>(), identity, std::move(onRecord));
    }

    template <EventRecord T, class C, class M>
    requires std::is_member_function_pointer_v<M>
    void RemoveListener(C* receiver, M method) { RemoveListener<T>(ListenerIdentity::Of(receiver, method)); }
    template <EventRecord T>
    void RemoveListener(int32_t identity) {
        RemoveByHashCode(&sw::KindOf<T>(), identity);
    }

    template <EventRecord T>
    void Dispatch(T param) {
        Dispatch(&sw::KindOf<T>(), static_cast<const IEventParams&>(param));
    }

    template <EventRecord T>
    bool HasTable() const {
        return EventObserver::HasTable(&sw::KindOf<T>());
    }
    template <EventRecord T>
    std::size_t ListenerCount() const {
        return EventObserver::ListenerCount(&sw::KindOf<T>());
    }

private:
    // Named, not a lambda: the table's callables are then a few types for every
    // record, receiver and method, not one each (code apiece).
    // A receiver that is an engine object is held by handle, any other by pointer;
    // `call` knows the record, receiver and method types and finds the method in `method`.
    struct MethodCall {
        void (*call)(const MethodCall&, const IEventParams&);
        sw::Handle<sw::Object> object;
        void* receiver;
        alignas(std::max_align_t) unsigned char method[sizeof(void*) * 2];
        void operator()(const IEventParams& p) const { call(*this, p); }
    };
    template <class T, class C, class M>
    static void CallMethod(const MethodCall& m, const IEventParams& p) {
        C* target;
        if constexpr (std::is_base_of_v<sw::Object, C>) {
            target = static_cast<C*>(m.object.Get());
            if (!target) return;
        } else {
            target = static_cast<C*>(m.receiver);
        }
        M method;
        std::memcpy(&method, m.method, sizeof method);
        if constexpr (std::is_invocable_v<M, C*, T&>) {
            T copy = static_cast<const T&>(p);
            std::invoke(method, target, copy);
        } else {
            std::invoke(method, target);
        }
    }

    template <class T, class C, class M>
    static Action Wrap(C* receiver, M method) {
        static_assert(std::is_invocable_v<M, C*, T&> || std::is_invocable_v<M, C*>,
                      "a listener method takes one event record or nothing");
        static_assert(sizeof(M) <= sizeof(MethodCall::method) && std::is_trivially_copyable_v<M>);
        MethodCall m{&CallMethod<T, C, M>, nullptr, nullptr, {}};
        if constexpr (std::is_base_of_v<sw::Object, C>)
            m.object = receiver;
        else
            m.receiver = receiver;
        std::memcpy(m.method, &method, sizeof method);
        return m;
    }
};

}  // namespace Tarn::Observer
