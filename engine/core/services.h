// The engine's services (log, application, input, preferences, resources, audio,
// the UI's frame and pointer state, the SDK stand-ins, ...) as one owned object.
// Boot makes one for a run and a test fixture makes a fresh one per test, so no
// state outlives its owner and nothing needs resetting by hand.
//
// Each module keeps its state private and reaches it with Services::Current()
// .Get<State>(): made on first use, destroyed with its Services (newest first).
// Services nest: the innermost live one is current, and the one before it comes
// back when it goes. With none alive, the process keeps one of its own (tools,
// benchmarks, tests that need no fixture).
//
// Threads: Get may be called from any thread (the SDKs' workers log). Make and
// drop a Services on the main thread while no worker of its services runs.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace sw {

class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    static Services& Current();

    // This object's T, made (default-constructed) on first use.
    template <class T>
    T& Get() {
        const size_t i = SlotOf<T>();
        if (Slot* s = slots_[i].load(std::memory_order_acquire)) return static_cast<Held<T>*>(s)->value;
        return static_cast<Held<T>*>(Make(i, [] { return std::unique_ptr<Slot>(new Held<T>()); }))->value;
    }

private:
    struct Slot {
        virtual ~Slot() = default;
    };
    template <class T>
    struct Held : Slot {
        T value{};
    };
    static constexpr size_t kSlots = 64;  // kinds of state; Make aborts past this

    template <class T>
    static size_t SlotOf() {
        static const size_t index = NextSlot();
        return index;
    }
    static size_t NextSlot();
    Slot* Make(size_t index, std::unique_ptr<Slot> (*make)());

    std::array<std::atomic<Slot*>, kSlots> slots_{};
    struct Made {
        size_t index;
        std::unique_ptr<Slot> slot;
    };
    std::vector<Made> made_;          // in order of making
    std::recursive_mutex makeMutex_;  // a service may ask for another while it is made
    Services* previous_ = nullptr;
};

}  // namespace sw
