// Signals and scoped connections: disconnect on scope exit, and slots that
// connect, disconnect or outlive things while an emission runs.
#include "engine/core/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sw::test {
namespace {

TEST(Signal, AConnectionLastsAsLongAsItsScope) {
    Signal<int, const std::string&> s;
    std::vector<std::string> seen;
    {
        ScopedConnection a =
            s.Connect([&](int n, const std::string& w) { seen.push_back("a" + std::to_string(n) + w); });
        ScopedConnection b =
            s.Connect([&](int n, const std::string&) { seen.push_back("b" + std::to_string(n)); });
        s.Emit(1, "x");
        ScopedConnection moved = std::move(b);
        EXPECT_FALSE(b.connected());
        s.Emit(2, "y");
        moved.Reset();
        s.Emit(3, "z");
    }
    s.Emit(4, "w");
    EXPECT_EQ(seen, (std::vector<std::string>{"a1x", "b1", "a2y", "b2", "a3z"}));
    EXPECT_TRUE(s.empty());
}

TEST(Signal, SlotsChangingTheListMidEmission) {
    Signal<> s;
    std::vector<std::string> seen;
    ScopedConnection self, victim, late;
    self = s.Connect([&] {
        seen.push_back("self");
        self.Reset();                                       // itself: runs to its end
        victim.Reset();                                     // a later one: not called now
        late = s.Connect([&] { seen.push_back("late"); });  // first called by the next emission
    });
    victim = s.Connect([&] { seen.push_back("victim"); });
    s.Emit();
    EXPECT_EQ(seen, (std::vector<std::string>{"self"}));
    s.Emit();
    EXPECT_EQ(seen, (std::vector<std::string>{"self", "late"}));
}

TEST(Signal, ConnectionsOutlivingTheirSignalAreHarmless) {
    ScopedConnection c;
    {
        auto s = std::make_unique<Signal<>>();
        c = s->Connect([] {});
        EXPECT_TRUE(c.connected());
        // A slot may destroy the signal that is emitting it.
        ScopedConnection d = s->Connect([&s] { s.reset(); });
        s->Emit();
        EXPECT_EQ(s, nullptr);
    }
    EXPECT_FALSE(c.connected());
    c.Reset();
}

}  // namespace
}  // namespace sw::test
