// The owned services and which one is current.
#include "engine/core/services.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/print_line.h"

namespace sw {

namespace {
std::atomic<Services*> current{nullptr};
std::atomic<size_t> slotCount{0};
}  // namespace

Services::Services() : previous_(current.exchange(this)) {}

Services::~Services() {
    // Newest first: a later service may hold connections into an earlier one (the
    // log). Each is unlisted before it goes, so a worker it stops that still asks
    // for it (or one already gone) gets a fresh one, dropped in turn.
    for (;;) {
        std::unique_ptr<Slot> last;
        {
            std::lock_guard<std::recursive_mutex> lock(makeMutex_);
            if (made_.empty()) break;
            slots_[made_.back().index].store(nullptr, std::memory_order_release);
            last = std::move(made_.back().slot);
            made_.pop_back();
        }
    }
    current.store(previous_);
}

Services& Services::Current() {
    if (Services* s = current.load(std::memory_order_acquire)) return *s;
    // Never destroyed: a worker or an exit handler may still log during shutdown.
    static Services* const process = new Services;
    return *process;
}

size_t Services::NextSlot() {
    return slotCount.fetch_add(1);
}

Services::Slot* Services::Make(size_t index, std::unique_ptr<Slot> (*make)()) {
    if (index >= kSlots) {
        PrintLine(stderr, {"Services: more kinds of state than ", std::to_string(kSlots)});
        std::abort();
    }
    std::lock_guard<std::recursive_mutex> lock(makeMutex_);
    if (Slot* s = slots_[index].load(std::memory_order_acquire)) return s;
    std::unique_ptr<Slot> made = make();
    Slot* s = made.get();
    made_.push_back({index, std::move(made)});
    slots_[index].store(s, std::memory_order_release);
    return s;
}

}  // namespace sw
