// Kinds stand in for dynamic_cast: a lookup by a class finds it and what derives
// from it, never a sibling, and an interface only where the class lists it.
#include <gtest/gtest.h>

#include "engine/core/component.h"

namespace sw {
namespace {

struct Clicks {
    virtual ~Clicks() = default;
    virtual int Click() = 0;
};
class Base : public Behaviour {
    SW_KIND(Base)
public:
    int base = 1;
};
class Left : public Base {
    SW_COMPONENT(Left)
};
class Right : public Base, public Clicks {
    SW_COMPONENT(Right)
    SW_INTERFACES(Clicks)
public:
    int Click() override { return 7; }
};
class RightMost : public Right {
    SW_COMPONENT(RightMost)
};

TEST(Kind, ALookupFindsTheClassAndItsSubclassesOnly) {
    Left left;
    RightMost rightMost;
    Component* l = &left;
    Component* r = &rightMost;
    EXPECT_EQ(KindCast<Left>(l), &left);
    EXPECT_EQ(KindCast<Base>(l), &left);
    EXPECT_EQ(KindCast<Behaviour>(l), &left);
    EXPECT_EQ(KindCast<Right>(l), nullptr);
    EXPECT_EQ(KindCast<RightMost>(l), nullptr);

    EXPECT_EQ(KindCast<RightMost>(r), &rightMost);
    EXPECT_EQ(KindCast<Right>(r), &rightMost);
    EXPECT_EQ(KindCast<Base>(r)->base, 1);
    EXPECT_EQ(KindCast<Left>(r), nullptr);
    EXPECT_EQ(KindCast<Left>(static_cast<Component*>(nullptr)), nullptr);
}

TEST(Kind, AnInterfaceIsFoundThroughItsOwnSubobject) {
    RightMost rightMost;
    Left left;
    Clicks* c = InterfaceCast<Clicks>(&rightMost);  // inherited from Right's list
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, static_cast<Clicks*>(&rightMost));  // not the object's first address
    EXPECT_EQ(c->Click(), 7);
    EXPECT_EQ(InterfaceCast<Clicks>(&left), nullptr);
}

}  // namespace
}  // namespace sw
