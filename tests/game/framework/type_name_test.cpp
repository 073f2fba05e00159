// Type names for log lines, cut out at compile time: the spelling must match
// what a reader of the code writes, on either compiler.
#include "game/framework/type_name.h"

#include <gtest/gtest.h>

struct GlobalThing {};
namespace outer::inner {
struct Nested {};
template <class A, int N>
struct Box {};
}  // namespace outer::inner
namespace {
struct Hidden {};
}  // namespace

namespace {

using Tarn::Private::TypeFullName;
using Tarn::Private::TypeShortName;

TEST(TypeName, FullAndShortNamesReadAsWritten) {
    struct Case {
        std::string full, shortName, expectFull, expectShort;
    };
    const Case cases[] = {
        {TypeFullName<GlobalThing>(), TypeShortName<GlobalThing>(), "GlobalThing", "GlobalThing"},
        {TypeFullName<outer::inner::Nested>(), TypeShortName<outer::inner::Nested>(), "outer::inner::Nested",
         "Nested"},
        {TypeFullName<outer::inner::Box<outer::inner::Nested, 3>>(),
         TypeShortName<outer::inner::Box<outer::inner::Nested, 3>>(),
         "outer::inner::Box<outer::inner::Nested, 3>", "Box<outer::inner::Nested, 3>"},
        {TypeFullName<Hidden>(), TypeShortName<Hidden>(), "(anonymous namespace)::Hidden", "Hidden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.full, c.expectFull);
        EXPECT_EQ(c.shortName, c.expectShort);
    }
}

}  // namespace
