// The float sine, cosine and tangent the web build links in place of the C library's:
// within an ulp of the correctly rounded value over the turns a game makes.
#include "engine/core/trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace sw::trig {
namespace {

// Floats between a and b: 0 for the same value, 1 for neighbours.
int64_t UlpsApart(float a, float b) {
    auto ordered = [](float f) {
        const int32_t i = std::bit_cast<int32_t>(f);
        return i < 0 ? int64_t{INT32_MIN} - i : int64_t{i};
    };
    return std::llabs(ordered(a) - ordered(b));
}

TEST(Trig, WithinAnUlpOfTheRoundedValueOnEveryQuarter) {
    struct Fn {
        const char* name;
        float (*ours)(float);
        double (*exact)(double);
    };
    const Fn fns[] = {{"sin", Sin, [](double x) { return std::sin(x); }},
                      {"cos", Cos, [](double x) { return std::cos(x); }},
                      {"tan", Tan, [](double x) { return std::tan(x); }}};
    for (const Fn& f : fns) {
        int64_t worst = 0;
        float worstAt = 0;
        auto check = [&](float x) {
            const int64_t d = UlpsApart(f.ours(x), static_cast<float>(f.exact(x)));
            if (d > worst) worst = d, worstAt = x;
        };
        for (float x = -40; x <= 40; x += 0.00137f) check(x);
        for (float x : {0.0f, -0.0f, 1e-30f, -1e-8f, 0.785398f, 0.785399f, 2.356194f, 1.5707964f, -3.1415927f,
                        4.712389f, 6.2831855f, 1e4f, -123456.7f, 1e6f, 3e7f, 1e8f})
            check(x);
        EXPECT_LE(worst, 1) << f.name << " at " << worstAt;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(Sin(-0.0f)), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(std::bit_cast<uint32_t>(Tan(-0.0f)), std::bit_cast<uint32_t>(-0.0f));
}

// Past 2^28 the reduction loses bits: near, not within an ulp, but on the right quarter.
TEST(Trig, HugeAnglesLandOnTheirQuarter) {
    for (float x : {1e9f, -3e9f, 1e10f, 7.7e9f}) {
        EXPECT_NEAR(Sin(x), std::sin(static_cast<double>(x)), 1e-3) << x;
        EXPECT_NEAR(Cos(x), std::cos(static_cast<double>(x)), 1e-3) << x;
    }
}

TEST(Trig, NotANumberForInfinityAndNotANumber) {
    for (float x : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(Sin(x))) << x;
        EXPECT_TRUE(std::isnan(Cos(x))) << x;
        EXPECT_TRUE(std::isnan(Tan(x))) << x;
    }
}

}  // namespace
}  // namespace sw::trig
