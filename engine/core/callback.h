// Callback<R(Args...)>: a stored callable that is moved, never copied.
// std::function would give every stored lambda a copy routine, type queries
// and a vtable; this keeps one call routine per type, and one that moves or
// destroys only for captures that need it (a lambda holding pointers and
// numbers needs none: it moves as bytes). Captures up to kInline bytes live
// inside; larger ones, or ones whose move may throw, on the heap.
//
// Empty by default, from nullptr, from a null function pointer and after
// being moved from. Calling an empty one is a fault: it says so and aborts.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace sw {

namespace detail {
// Header-only, so code that builds without the engine's libraries (the level
// rules) can hold callbacks too.
[[noreturn]] inline void CalledEmptyCallback() {
    std::fputs("Callback: called while empty\n", stderr);
    std::abort();
}
}  // namespace detail

template <class Signature>
class Callback;

template <class T>
struct IsNullableCallable : std::bool_constant<std::is_pointer_v<T> || std::is_member_pointer_v<T>> {};
template <class S>
struct IsNullableCallable<std::function<S>> : std::true_type {};
template <class S>
struct IsNullableCallable<Callback<S>> : std::true_type {};

template <class R, class... Args>
class Callback<R(Args...)> {
public:
    // Two or three pointers' worth of capture stay inside.
    static constexpr std::size_t kInline = 3 * sizeof(void*) < 16 ? 16 : 3 * sizeof(void*);

    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}

    template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, Callback> && std::is_invocable_r_v<R, D&, Args...>)
        Callback(F&& f) {  // NOLINT: converts like std::function
        if constexpr (IsNullableCallable<D>::value && !std::is_function_v<std::remove_reference_t<F>>) {
            if (!f) return;  // a null pointer, or an empty callable, makes an empty one
        }
        if constexpr (kInside<D>) {
            ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
            invoke_ = &InvokeInside<D>;
            if constexpr (!std::is_trivially_copyable_v<D> || !std::is_trivially_destructible_v<D>)
                manage_ = &ManageInside<D>;
        } else {
            D* heap = new D(std::forward<F>(f));
            std::memcpy(buffer_, &heap, sizeof heap);
            invoke_ = &InvokeHeap<D>;
            manage_ = &ManageHeap<D>;
        }
    }

    Callback(Callback&& o) noexcept { Take(o); }
    Callback& operator=(Callback&& o) noexcept {
        if (this != &o) {
            Reset();
            Take(o);
        }
        return *this;
    }
    Callback& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Callback> && std::is_constructible_v<Callback, F&&>) Callback&
    operator=(F&& f) {
        return *this = Callback(std::forward<F>(f));
    }
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback() { Reset(); }

    // Destroys the held callable first, then reads as empty: a capture's
    // destructor that looks at this callback sees it empty.
    void Reset() noexcept {
        if (!invoke_) return;
        auto manage = manage_;
        invoke_ = nullptr;
        manage_ = nullptr;
        if (manage) manage(buffer_, nullptr);
    }

    explicit operator bool() const noexcept { return invoke_ != nullptr; }
    friend bool operator==(const Callback& c, std::nullptr_t) noexcept { return !c; }

    // Const like std::function's: the held callable itself may be mutable.
    R operator()(Args... args) const {
        if (!invoke_) detail::CalledEmptyCallback();
        return invoke_(buffer_, std::forward<Args>(args)...);
    }

private:
    using Invoke = R (*)(unsigned char*, Args&&...);
    using Manage = void (*)(unsigned char* from, unsigned char* to);  // to null: destroy

    static constexpr std::size_t kAlign = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);
    template <class D>
    static constexpr bool kInside = sizeof(D) <= kInline &&
                                    alignof(D) <= kAlign&& std::is_nothrow_move_constructible_v<D>;

    template <class D>
    static R Call(D& f, Args&&... args) {
        if constexpr (std::is_void_v<R>)
            std::invoke(f, std::forward<Args>(args)...);
        else
            return std::invoke(f, std::forward<Args>(args)...);
    }
    template <class D>
    static R InvokeInside(unsigned char* b, Args&&... args) {
        return Call(*std::launder(reinterpret_cast<D*>(b)), std::forward<Args>(args)...);
    }
    template <class D>
    static void ManageInside(unsigned char* from, unsigned char* to) {
        D* f = std::launder(reinterpret_cast<D*>(from));
        if (to) ::new (static_cast<void*>(to)) D(std::move(*f));
        f->~D();
    }
    template <class D>
    static D* Held(unsigned char* b) {
        D* p;
        std::memcpy(&p, b, sizeof p);
        return p;
    }
    template <class D>
    static R InvokeHeap(unsigned char* b, Args&&... args) {
        return Call(*Held<D>(b), std::forward<Args>(args)...);
    }
    template <class D>
    static void ManageHeap(unsigned char* from, unsigned char* to) {
        if (to)
            std::memcpy(to, from, sizeof(D*));
        else
            delete Held<D>(from);
    }

    void Take(Callback& o) noexcept {
        if (!o.invoke_) return;
        if (o.manage_)
            o.manage_(o.buffer_, buffer_);
        else
            std::memcpy(buffer_, o.buffer_, kInline);
        invoke_ = std::exchange(o.invoke_, nullptr);
        manage_ = std::exchange(o.manage_, nullptr);
    }

    alignas(kAlign) mutable unsigned char buffer_[kInline];
    Invoke invoke_ = nullptr;
    Manage manage_ = nullptr;
};

}  // namespace sw
