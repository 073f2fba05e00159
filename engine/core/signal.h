// Engine notifications (preference writes, log lines, sounds asked for, frame
// phases): a Signal publishes, listeners Connect and hold the ScopedConnection
// that disconnects them when it goes. Game events use the event bus instead.
//
// Emission walks the slots present when it began, by index, so a slot may
// connect or disconnect anything (itself included) while it runs: a slot
// connected meanwhile is first called by the next emission, one disconnected
// meanwhile is not called again. Emitting allocates nothing. A signal may be
// emitted from another thread (the SDKs' workers log): connecting, disconnecting
// and emitting are serialised by the signal's own lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/callback.h"

namespace sw {

class ScopedConnection;

namespace detail {
// What a connection keeps of its signal: outlives the signal, so a connection
// held past its signal's death disconnects nothing and does no harm.
struct SignalLink {
    virtual ~SignalLink() = default;
    virtual void Disconnect(uint64_t id) = 0;
};
}  // namespace detail

// Disconnects its slot when destroyed or reset. Move-only; empty by default.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(std::weak_ptr<detail::SignalLink> link, uint64_t id) : link_(std::move(link)), id_(id) {}
    ~ScopedConnection() { Reset(); }
    ScopedConnection(ScopedConnection&& o) noexcept
        : link_(std::move(o.link_)), id_(std::exchange(o.id_, 0)) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            Reset();
            link_ = std::move(o.link_);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    void Reset() {
        if (auto l = link_.lock(); l && id_) l->Disconnect(id_);
        link_.reset();
        id_ = 0;
    }
    bool connected() const { return id_ != 0 && !link_.expired(); }

private:
    std::weak_ptr<detail::SignalLink> link_;
    uint64_t id_ = 0;
};

template <class... Args>
class Signal {
public:
    using Slot = Callback<void(Args...)>;

    Signal() : core_(std::make_shared<Core>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // The slot runs at every Emit until the returned connection goes.
    [[nodiscard]] ScopedConnection Connect(Slot slot) {
        Core& c = *core_;
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        const uint64_t id = c.nextId++;
        // Mid-emission the list must not move under the running slot.
        (c.depth > 0 ? c.pending : c.slots).push_back({id, std::move(slot)});
        return ScopedConnection(core_, id);
    }

    void Emit(Args... args) {
        auto keep = core_;  // a slot may destroy the signal's owner
        Core& c = *keep;
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        const size_t n = c.slots.size();
        ++c.depth;
        for (size_t i = 0; i < n; ++i)
            if (c.slots[i].id != 0 && c.slots[i].fn) c.slots[i].fn(args...);
        if (--c.depth == 0) c.Settle();
    }

    bool empty() const {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        for (auto& s : core_->slots)
            if (s.id) return false;
        return core_->pending.empty();
    }

private:
    struct Entry {
        uint64_t id;
        Slot fn;
    };
    struct Core : detail::SignalLink {
        std::vector<Entry> slots, pending;
        uint64_t nextId = 1;
        int depth = 0;
        bool dirty = false;
        std::recursive_mutex mutex;
        void Disconnect(uint64_t id) override {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            for (auto* list : {&slots, &pending})
                for (auto& s : *list)
                    if (s.id == id) {
                        s.id = 0;  // freed once no emission runs: the running slot may be this one
                        dirty = true;
                        if (depth == 0) Settle();
                        return;
                    }
        }
        void Settle() {
            if (!pending.empty()) {
                for (auto& e : pending) slots.push_back(std::move(e));
                pending.clear();
            }
            if (dirty) std::erase_if(slots, [](const Entry& e) { return e.id == 0; });
            dirty = false;
        }
    };
    std::shared_ptr<Core> core_;
};

}  // namespace sw
