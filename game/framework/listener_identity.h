// Identity codes of event-bus listeners: one 32-bit code per (receiving object,
// function) pair. Equal pairs always get the same code and distinct pairs
// distinct codes: codes are handed out in sequence from a table, not hashed.
// The table only grows (a pair keeps its code for the life of the process).
// Codes from here are negative; a code chosen by hand (a constant passed as
// the identity of a callable listener) must be >= 0, so the two never
// meet. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

namespace Tarn {

class ListenerIdentity {
public:
    // A method on an object. Polymorphic receivers are identified by their most
    // derived address, so the same object seen through any base gives one code.
    template <class C, class M>
    requires std::is_member_function_pointer_v<M>
    static int32_t Of(const C* receiver, M method) {
        const void* object = receiver;
        if constexpr (std::is_polymorphic_v<C>)
            object = receiver ? dynamic_cast<const void*>(receiver) : nullptr;
        static_assert(sizeof method <= kMaxPartBytes);
        return Code('m', &object, sizeof object, &method, sizeof method);
    }
    // A free function.
    template <class R, class... A>
    static int32_t Of(R (*function)(A...)) {
        return Code('f', nullptr, 0, &function, sizeof function);
    }
    // A callback identified by the caller: an owner and a tag of its choosing
    // (for a lambda, e.g. the owning object and the address of a static tag).
    static int32_t Of(const void* owner, const void* tag) {
        return Code('t', &owner, sizeof owner, &tag, sizeof tag);
    }

private:
    // The larger half of a pair: a member-function pointer is two words.
    static constexpr std::size_t kMaxPartBytes = 2 * sizeof(void*);
    static int32_t Code(char kind, const void* a, std::size_t aSize, const void* b, std::size_t bSize);
};

}  // namespace Tarn
