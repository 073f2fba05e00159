// Type identity without the compiler's RTTI, which costs the web game every
// class's mangled name and a runtime to walk them. A Kind is one static object
// per type: its address is the type's id. A component records the Kind of its
// most derived class, and each Kind its base's, as the object is built; asking
// "is this a T" walks that short chain.
#pragma once
#include <atomic>
#include <charconv>
#include <cstdint>
#include <string>

namespace sw {

struct Kind {
    // The nearest base class that has a Kind; written as objects are built (the
    // same value every time, so the relaxed store only keeps threads apart).
    mutable std::atomic<const Kind*> parent{nullptr};
};

namespace detail {
template <class T>
inline Kind kKind;
}  // namespace detail

template <class T>
const Kind& KindOf() {
    return detail::kKind<T>;
}

// A text key unique to T for tables keyed by text (the Kind's address in hex).
template <class T>
const char* KindKey() {
    static const std::string key = [] {
        char buf[2 + 2 * sizeof(uintptr_t)] = {'k', '#'};
        auto r = std::to_chars(buf + 2, buf + sizeof buf, reinterpret_cast<uintptr_t>(&KindOf<T>()), 16);
        return std::string(buf, r.ptr);
    }();
    return key.c_str();
}

// Whether `kind` is `of` or derives from it.
inline bool IsKind(const Kind* kind, const Kind& of) {
    for (; kind; kind = kind->parent.load(std::memory_order_relaxed))
        if (kind == &of) return true;
    return false;
}

}  // namespace sw
