// Callback: where captures live, moves that hand them over, and that each
// capture is destroyed exactly once.
#include "engine/core/callback.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace sw::test {
namespace {

using AddressOf = Callback<const void*()>;

// Each callable under test returns the address of its own capture, so calling it and comparing the
// result with the bytes of the callback object shows where the capture is stored. The callback
// must not be empty.
bool Inside(const AddressOf& c) {
    const auto* p = static_cast<const unsigned char*>(c());
    const auto* self = reinterpret_cast<const unsigned char*>(&c);
    return p >= self && p < self + sizeof c;
}

// A capture whose move may throw: kept on the heap so a move of the callback cannot.
struct ThrowingMove {
    int n = 0;
    ThrowingMove() = default;
    ThrowingMove(const ThrowingMove&) = default;
    // Nothing in the body throws; noexcept(false) alone makes the type traits report a move that
    // may.
    ThrowingMove(ThrowingMove&& o) noexcept(false) : n(o.n) {}
};

// Each callback is moved out by construction and back by assignment, with the place of its capture
// checked after both.
TEST(Callback, SmallCapturesLiveInsideAndLargeOnesOnTheHeap) {
    struct Case {
        const char* name;
        AddressOf (*make)();
        bool inside;
    };
    const Case cases[] = {
        {"one pointer",
         [] { return AddressOf([p = static_cast<void*>(nullptr)] { return (const void*)&p; }); }, true},
        {"two pointers and an int",
         [] {
             // Only the address of a is returned; b and n just add size. With 8-byte pointers the
             // closure takes 24 bytes, padding included.
             return AddressOf([a = (void*)nullptr, b = (void*)nullptr, n = 1] { return (const void*)&a; });
         },
         true},
        {"a double", [] { return AddressOf([d = 1.0] { return (const void*)&d; }); }, true},
        {"a shared_ptr", [] { return AddressOf([s = std::make_shared<int>(1)] { return (const void*)&s; }); },
         true},
        {"eight pointers", [] { return AddressOf([a = std::array<void*, 8>{}] { return (const void*)&a; }); },
         false},
        {"a move that may throw", [] { return AddressOf([t = ThrowingMove{}] { return (const void*)&t; }); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddressOf a = c.make();
        ASSERT_TRUE(a);
        EXPECT_EQ(Inside(a), c.inside);
        const void* before = a();
        AddressOf b = std::move(a);
        EXPECT_FALSE(a);
        // Moved as bytes or by the capture's own move: inside stays inside, the heap copy stays put.
        EXPECT_EQ(Inside(b), c.inside);
        // An inside capture must change address, since b is another object, so only heap captures
        // are held to the old one.
        if (!c.inside) {
            EXPECT_EQ(b(), before);
        }
        a = std::move(b);
        EXPECT_TRUE(a);
        EXPECT_FALSE(b);
        EXPECT_EQ(Inside(a), c.inside);
    }
}

// Counts the copies of itself alive, so a leak or a double destroy shows.
struct Counted {
    // Every constructor adds one, the move included, because a moved-from object still has to be
    // destroyed. The count is shared by the cases, so each must bring it back to 0.
    static inline int alive = 0;
    Counted() { ++alive; }
    Counted(const Counted&) { ++alive; }
    Counted(Counted&&) noexcept { ++alive; }
    ~Counted() { --alive; }
};

TEST(Callback, EveryCaptureIsDestroyedOnceWhateverHappensToIt) {
    using Fn = Callback<int(int)>;
    struct Case {
        const char* name;
        // Taken by value, so a case owns both callbacks and whatever it leaves in them is
        // destroyed with the parameters.
        void (*run)(Fn small, Fn large);
    };
    const Case cases[] = {
        {"destroyed", [](Fn, Fn) {}},
        {"reset",
         [](Fn s, Fn l) {
             s.Reset();
             l = nullptr;
             EXPECT_EQ(Counted::alive, 0);  // at once, not when the callbacks go
             EXPECT_FALSE(s);
             EXPECT_FALSE(l);
         }},
        {"moved around",
         [](Fn s, Fn l) {
             // A swap in two steps: s ends with the large callable (1 + 64 = 65) and l with the
             // small one (1 + 1 = 2).
             Fn s2 = std::move(s), l2 = std::move(l);
             s = std::move(l2);  // each one ends where the other began
             l = std::move(s2);
             EXPECT_EQ(s(1), 1 + 64);
             EXPECT_EQ(l(1), 1 + 1);
             EXPECT_EQ(Counted::alive, 2);
         }},
        {"assigned over",
         [](Fn s, Fn l) {
             // Overwriting s destroys the small capture and leaves one alive. The next assignment
             // replaces the large one, and its temporaries are gone by the end of the statement,
             // so the count is 1 again.
             s = std::move(l);
             EXPECT_EQ(Counted::alive, 1);
             s = [c = Counted{}](int n) { return n; };
             EXPECT_EQ(Counted::alive, 1);
         }},
        {"moved into itself",
         [](Fn s, Fn l) {
             // The references name the same objects, so both assignments move a callback onto
             // itself, which must not destroy the capture first.
             Fn &s1 = s, &l1 = l;
             s = std::move(s1);
             l = std::move(l1);
             EXPECT_EQ(s(1), 2);
             EXPECT_EQ(l(1), 65);
             EXPECT_EQ(Counted::alive, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Fn small = [c = Counted{}](int n) { return n + 1; };
            // The padding brings this closure to at least 65 bytes, while the small one holds
            // nothing but the counter, so each case meets both kinds of storage.
            Fn large = [c = Counted{}, pad = std::array<char, 64>{}](int n) { return n + int(pad.size()); };
            ASSERT_EQ(Counted::alive, 2);
            c.run(std::move(small), std::move(large));
        }
        EXPECT_EQ(Counted::alive, 0);
    }
}

TEST(Callback, AMutableCaptureKeepsItsStateAcrossCallsAndMoves) {
    // The counter is stored in the callback: the first call leaves n at 1, the move carries it
    // along, and the next call gives 2.
    Callback<int()> next = [n = 0]() mutable { return ++n; };
    EXPECT_EQ(next(), 1);
    Callback<int()> moved = std::move(next);
    EXPECT_EQ(moved(), 2);
    // Arguments reach the callable as declared: a reference stays one.
    std::string out;
    Callback<void(std::string&, const std::string&)> append = [](std::string& to, const std::string& s) {
        to += s;
    };
    append(out, "ab");
    append(out, "c");
    EXPECT_EQ(out, "abc");
}

int Twice(int n) {
    return 2 * n;
}

TEST(Callback, NullsMakeEmptyCallbacksAndCallingOneIsCaught) {
    int (*none)(int) = nullptr;
    // A null function pointer and an empty std::function are objects that could be stored like any
    // callable; the callback has to notice that they hold nothing and become empty itself.
    const std::function<int(int)> emptyFunction;
    Callback<int(int)> empties[] = {Callback<int(int)>(), nullptr, none, emptyFunction};
    for (auto& e : empties) {
        EXPECT_FALSE(e);
        EXPECT_TRUE(e == nullptr);
    }
    Callback<int(int)> plain = &Twice;
    EXPECT_EQ(plain(4), 8);
    EXPECT_DEATH(empties[0](1), "Callback: called while empty");
    // The statement runs in a child process, so the move out of plain happens there and not in the
    // test's own process.
    EXPECT_DEATH(
        {
            Callback<int(int)> gone = std::move(plain);
            plain(1);
        },
        "called while empty");
}

}  // namespace
}  // namespace sw::test
