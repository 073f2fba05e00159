// The event bus: identity of listeners, call order, copies, errors, and
// changes to a table made while it is being dispatched.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/framework/event_dispatcher.h"
#include "tests/game/framework/framework_fixture.h"

namespace {

using Tarn::ListenerIdentity;
using Tarn::Observer::ParamsEventObserver;
using Calls = std::vector<std::string>;

// Appends "name.Method" to a list that several receivers share, so one vector shows both who was
// called and in what order. The list is borrowed and must outlive the receiver. Typed also writes
// the record's value: levelStart 7 gives "a.Typed7".
struct Receiver {
    std::string name;
    Calls* calls;
    void Plain() { calls->push_back(name + ".Plain"); }
    void Other() { calls->push_back(name + ".Other"); }
    void Typed(EventKey::StartNewLevel e) {
        calls->push_back(name + ".Typed" + std::to_string(e.levelStart));
    }
};

// Registration sequences on one record type, then one dispatch.
TEST(EventBus, RegistrationTable) {
    enum Op { AddA, AddAOther, AddATyped, AddB, RemoveA, RemoveB };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        Calls expected;
        // Expected HasTable after the operations. It is kept apart from the expected calls because
        // an emptied table and a table that was not made both give no calls: {AddA, RemoveA}
        // expects true, {RemoveA} alone expects false.
        bool table;
    };
    // The expected lists fix the order as well as the set of calls. For {AddA, AddB, AddA} the
    // second AddA takes over the first slot, giving a then b; with RemoveA in between the slot is
    // lost, and a is called after b.
    const std::vector<Case> cases = {
        {"same method twice is called once", {AddA, AddA}, {"a.Plain"}, true},
        {"twice then one remove is gone", {AddA, AddA, RemoveA}, {}, true},
        {"remove before any add makes no table", {RemoveA}, {}, false},
        {"the last removed leaves an empty table", {AddA, RemoveA}, {}, true},
        {"typed and argument-less both called", {AddATyped, AddA}, {"a.Typed7", "a.Plain"}, true},
        {"two methods of one object", {AddA, AddAOther}, {"a.Plain", "a.Other"}, true},
        {"one method of two objects", {AddA, AddB}, {"a.Plain", "b.Plain"}, true},
        {"a replaced entry keeps its place", {AddA, AddB, AddA}, {"a.Plain", "b.Plain"}, true},
        {"removing one leaves the other", {AddA, AddB, RemoveA}, {"b.Plain"}, true},
        {"a removed one added again goes last", {AddA, AddB, RemoveA, AddA}, {"b.Plain", "a.Plain"}, true},
    };
    for (const Case& c : cases) {
        Calls calls;
        Receiver a{"a", &calls}, b{"b", &calls};
        // A new bus for each case, so neither listeners nor tables carry over and HasTable
        // reflects this case's operations alone.
        ParamsEventObserver bus;
        for (Op op : c.ops) {
            switch (op) {
                case AddA:
                    bus.AddListener<EventKey::StartNewLevel>(&a, &Receiver::Plain);
                    break;
                case AddAOther:
                    bus.AddListener<EventKey::StartNewLevel>(&a, &Receiver::Other);
                    break;
                case AddATyped:
                    // Typed and Plain are different methods of the same object, so their
                    // identities differ and this entry stands beside a Plain one instead of
                    // replacing it.
                    bus.AddListener<EventKey::StartNewLevel>(&a, &Receiver::Typed);
                    break;
                case AddB:
                    bus.AddListener<EventKey::StartNewLevel>(&b, &Receiver::Plain);
                    break;
                case RemoveA:
                    bus.RemoveListener<EventKey::StartNewLevel>(&a, &Receiver::Plain);
                    break;
                case RemoveB:
                    bus.RemoveListener<EventKey::StartNewLevel>(&b, &Receiver::Plain);
                    break;
            }
        }
        bus.Dispatch(EventKey::StartNewLevel{7});
        EXPECT_EQ(calls, c.expected) << c.name;
        EXPECT_EQ(bus.HasTable<EventKey::StartNewLevel>(), c.table) << c.name;
        // Keys are record types: nothing of the above reaches another type.
        calls.clear();
        bus.Dispatch(EventKey::ShowResult{true});
        EXPECT_TRUE(calls.empty()) << c.name;
    }
}

TEST(EventBus, IdentityCodesAreEqualForEqualPairsOnly) {
    struct Base {
        virtual ~Base() = default;
        void M() {}
        void N() {}
    };
    // Mixin is polymorphic, has data and is the first base of Derived, so under the usual ABIs the
    // Base part of a Derived does not start at the object's own address. That makes viaBase and &d
    // different addresses for one object.
    struct Mixin {
        virtual ~Mixin() = default;
        int pad = 0;
    };
    struct Derived : Mixin, Base {};
    Derived d, e;
    const Base* viaBase = &d;
    EXPECT_EQ(ListenerIdentity::Of(&d, &Base::M), ListenerIdentity::Of(&d, &Base::M));
    // The static type of the pointer must not matter: a listener added through a base pointer has
    // to be found again through the derived one. Hashing the raw address of each pointer would
    // fail here.
    EXPECT_EQ(ListenerIdentity::Of(viaBase, &Base::M), ListenerIdentity::Of(&d, &Base::M));
    EXPECT_NE(ListenerIdentity::Of(&d, &Base::M), ListenerIdentity::Of(&d, &Base::N));
    EXPECT_NE(ListenerIdentity::Of(&d, &Base::M), ListenerIdentity::Of(&e, &Base::M));
    // Hand-picked identities are >= 0: generated ones never take them.
    EXPECT_LT(ListenerIdentity::Of(&d, &Base::M), 0);
    // Both tags hold 0, so the two identities below can differ only if the tag's address is what
    // counts, not its value.
    static const int tagA = 0, tagB = 0;
    EXPECT_EQ(ListenerIdentity::Of(&d, &tagA), ListenerIdentity::Of(&d, &tagA));
    EXPECT_NE(ListenerIdentity::Of(&d, &tagA), ListenerIdentity::Of(&d, &tagB));
}

// Each typed listener gets its own copy: a change made by one is seen by nobody else.
TEST(EventBus, TypedListenersGetTheirOwnCopy) {
    ParamsEventObserver bus;
    std::vector<int> seen;
    // The signature held by the std::function decides what the listener receives: with a
    // PreviewChar parameter it gets the record, with an empty list, as in the tests below, it is
    // called without one.
    bus.AddListener<EventKey::PreviewChar>(
        1, std::function<void(EventKey::PreviewChar)>([&](EventKey::PreviewChar e) {
            seen.push_back(e.id);
            e.id = 99;
        }));
    // Takes the record by non-const reference, the case where a shared record could be changed for
    // others. The write of 42 must stay within the copy made for this listener.
    struct ByRef {
        std::vector<int>* seen;
        void On(EventKey::PreviewChar& e) {
            seen->push_back(e.id);
            e.id = 42;
        }
    } byRef{&seen};
    bus.AddListener<EventKey::PreviewChar>(&byRef, &ByRef::On);
    bus.AddListener<EventKey::PreviewChar>(2, std::function<void(EventKey::PreviewChar)>(
                                                  [&](EventKey::PreviewChar e) { seen.push_back(e.id); }));
    EventKey::PreviewChar record{5};
    bus.Dispatch(record);
    // With one copy passed along the table, the first listener's 99 would reach the second and its
    // 42 the third, giving {5, 99, 42}. Three fives show a separate copy for each, and the check
    // on record.id shows that the publisher's own record is untouched.
    EXPECT_EQ(seen, (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(record.id, 5);
}

TEST(EventBus, AThrowingListenerStopsTheDispatchAndReachesThePublisher) {
    ParamsEventObserver bus;
    Calls calls;
    bus.AddListener<EventKey::HasMove>(1, std::function<void()>([&] { calls.push_back("first"); }));
    bus.AddListener<EventKey::HasMove>(
        2, std::function<void()>([&] { throw std::runtime_error("listener failed"); }));
    bus.AddListener<EventKey::HasMove>(3, std::function<void()>([&] { calls.push_back("after"); }));
    // The exception leaves Dispatch uncaught, so listener 3 does not get its turn in this round
    // and the list holds just "first".
    EXPECT_THROW(bus.Dispatch(EventKey::HasMove{}), std::runtime_error);
    EXPECT_EQ(calls, Calls{"first"});
    // The table is intact: without the thrower, both others run again.
    bus.RemoveListener<EventKey::HasMove>(2);
    calls.clear();
    bus.Dispatch(EventKey::HasMove{});
    EXPECT_EQ(calls, (Calls{"first", "after"}));
    EXPECT_EQ(bus.ListenerCount<EventKey::HasMove>(), 2u);
}

// A listener that changes the table of the type being dispatched: the
// dispatch calls the entries present when it began, skips those removed
// before their turn, and leaves entries added meanwhile to the next dispatch.
TEST(EventBus, ChangingTheTableDuringItsDispatch) {
    struct Case {
        const char* name;
        std::function<void(ParamsEventObserver&, Calls&)> duringA;  // run by listener 1 ("a")
        // Calls recorded by the dispatch in which the table changes, and by the following one,
        // which shows the table that the change left behind.
        Calls first, second;
    };
    // Builds a listener that records its tag. The tag is captured by value because the function
    // outlives this call's parameter; the list is captured by reference and must outlive the bus
    // entries.
    auto plain = [](Calls& calls, std::string tag) {
        return std::function<void()>([&calls, tag] { calls.push_back(tag); });
    };
    const std::vector<Case> cases = {
        {"removes a later one",
         [](ParamsEventObserver& bus, Calls&) { bus.RemoveListener<EventKey::HasMove>(2); },
         {"a", "c"},
         {"a", "c"}},
        {"removes itself",
         [](ParamsEventObserver& bus, Calls&) { bus.RemoveListener<EventKey::HasMove>(1); },
         {"a", "b", "c"},
         {"b", "c"}},
        {"adds one",
         [&](ParamsEventObserver& bus, Calls& calls) {
             bus.AddListener<EventKey::HasMove>(4, plain(calls, "d"));
         },
         {"a", "b", "c"},
         {"a", "b", "c", "d"}},
        {"replaces a later one",
         [&](ParamsEventObserver& bus, Calls& calls) {
             // Identity 3 has not had its turn yet, so the running dispatch already uses the new
             // callback: "c2" appears in the first list too.
             bus.AddListener<EventKey::HasMove>(3, plain(calls, "c2"));
         },
         {"a", "b", "c2"},
         {"a", "b", "c2"}},
        {"replaces itself",
         [&](ParamsEventObserver& bus, Calls& calls) {
             // Replaces the callback that is executing at this moment. Its turn has been taken, so
             // "a2" is first heard in the next dispatch, still in first place.
             bus.AddListener<EventKey::HasMove>(1, plain(calls, "a2"));
         },
         {"a", "b", "c"},
         {"a2", "b", "c"}},
        {"removes all and adds one back",
         [&](ParamsEventObserver& bus, Calls& calls) {
             // Identity 2 was present when the dispatch began, but removing it ends that entry.
             // Adding it back makes a new one, which waits like any other addition, so the first
             // round stops after "a".
             for (int id : {1, 2, 3}) bus.RemoveListener<EventKey::HasMove>(id);
             bus.AddListener<EventKey::HasMove>(2, plain(calls, "b2"));
         },
         {"a"},
         {"b2"}},
        {"dispatches the same type again",
         [](ParamsEventObserver& bus, Calls& calls) {
             // The size check ends the recursion. The outer "a" makes the size 1 and starts the
             // inner dispatch; the inner "a" makes it 2, so b and c run there, and then the outer
             // dispatch goes on with its own b and c.
             if (calls.size() == 1) bus.Dispatch(EventKey::HasMove{});
         },
         {"a", "a", "b", "c", "b", "c"},
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        ParamsEventObserver bus;
        Calls calls;
        int round = 0;
        bus.AddListener<EventKey::HasMove>(1, std::function<void()>([&] {
                                               calls.push_back("a");
                                               // The change is made in the first dispatch only.
                                               // round is captured by reference, so setting it to 1
                                               // below turns this listener into a plain recorder.
                                               if (round == 0) c.duringA(bus, calls);
                                           }));
        bus.AddListener<EventKey::HasMove>(2, plain(calls, "b"));
        bus.AddListener<EventKey::HasMove>(3, plain(calls, "c"));
        bus.Dispatch(EventKey::HasMove{});
        EXPECT_EQ(calls, c.first) << c.name;
        calls.clear();
        round = 1;
        bus.Dispatch(EventKey::HasMove{});
        EXPECT_EQ(calls, c.second) << c.name;
    }
}

// The front: one dispatcher for the process, forwarding to its table.
class EventDispatcherTest : public fwtest::EngineTest {};

// A component receiver, so its lifetime is that of its game object and not of the test's scope.
struct Listener : sw::Behaviour {
    SW_COMPONENT(Listener)
    std::vector<int> balances;
    void OnCoins(EventKey::CoinChange e) { balances.push_back(e.numberChange); }
};

TEST_F(EventDispatcherTest, OneInstanceForwardingToItsTable) {
    auto bus = Tarn::EventDispatcher::Instance();
    EXPECT_EQ(bus, Tarn::EventDispatcher::Instance());
    auto* listener = NewObject("Counter")->AddComponent<Listener>();
    bus->AddListener<EventKey::CoinChange>(listener, &Listener::OnCoins);
    bus->Dispatch(EventKey::CoinChange{170});
    // Removal names the same object and method as the add; the identity is worked out again from
    // that pair, so no token has to be kept. Of the two balances sent, 170 arrives and 180 does
    // not.
    bus->RemoveListener<EventKey::CoinChange>(listener, &Listener::OnCoins);
    bus->Dispatch(EventKey::CoinChange{180});
    EXPECT_EQ(listener->balances, std::vector<int>{170});
}

// A component destroyed without removing itself is not called on freed memory.
TEST_F(EventDispatcherTest, ADestroyedReceiverIsSkipped) {
    auto bus = Tarn::EventDispatcher::Instance();
    sw::GameObject* go = NewObject("Counter");
    bus->AddListener<EventKey::CoinChange>(go->AddComponent<Listener>(), &Listener::OnCoins);
    // Frees the component together with its object while its entry is still in the table.
    engine->DestroyImmediate(go);
    bus->Dispatch(EventKey::CoinChange{5});
    // The entry of the dead receiver is passed over, not erased, so the count stays 1. The
    // fixture's TearDown empties the bus afterwards.
    EXPECT_EQ(bus->ListenerCount<EventKey::CoinChange>(), 1u);
}

}  // namespace
