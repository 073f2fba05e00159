// Our number text against the C library it stands in for: the same digits for
// the values logs and traces carry, ties and carries included.
#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace sw {
namespace {

std::string Printf(const char* format, double v) {
    // The longest text asked for is the largest double at six decimals: a possible sign, 309
    // digits, a point and six more, 317 characters, so nothing is cut off.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

TEST(NumberText, MatchesPrintfOnChosenValues) {
    // Chosen for the edges of rounding and notation. With no decimals 2.5 gives "2" and 3.5 gives
    // "4", as ties go to the even digit; 999999.5 at six significant digits carries all the way up
    // to "1e+06".
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.5,
                             0.1,
                             0.15,
                             0.25,
                             2.5,
                             3.5,
                             999999.5,
                             9999995.,
                             1e6,
                             123456.7,
                             1e-4,
                             0.00009999995,
                             1e-5,
                             1e21,
                             1e22,
                             5e-324,
                             1.7976931348623157e308,
                             12.3333333,
                             1.0 / 3,
                             2.0 / 3,
                             0.5,
                             1.25e-7,
                             100,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan("")};
    // Comparing text rather than numbers lets negative zero keep its sign and lets NaN be checked,
    // which never equals itself as a number.
    for (double v : values) {
        EXPECT_EQ(FormatGeneral(v), Printf("%g", v)) << v;
        EXPECT_EQ(FormatFixed(v, 6), Printf("%.6f", v)) << v;
        EXPECT_EQ(FormatFixed(v, 0), Printf("%.0f", v)) << v;
        EXPECT_EQ(FormatFixed(v, 2), Printf("%.2f", v)) << v;
    }
}

TEST(NumberText, MatchesPrintfOnRandomValues) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        // Half of them short decimals, where ties to even show.
        double v = std::pow(10.0, exponent(rng)) * (rng() % 2 ? 1 : -1);
        // Eighths are exact in binary, so real ties occur: 800004 / 8 is 100000.5, which six
        // significant digits round to the even 100000. The cast comes before the subtraction
        // because rng() is unsigned and would wrap instead of going negative.
        if (i % 2) v = static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / 8.0;
        // ASSERT stops at the first mismatch, where EXPECT could print thousands of them.
        ASSERT_EQ(FormatGeneral(v), Printf("%g", v)) << v;
        ASSERT_EQ(FormatFixed(v, 6), Printf("%.6f", v)) << v;
    }
}

TEST(NumberText, ParsesAsStrtodDoes) {
    const char* texts[] = {"0",
                           "-0",
                           "1",
                           "0.8",
                           "1.5",
                           ".5",
                           "5.",
                           "-2.25",
                           "+3",
                           "1e3",
                           "2E-3",
                           "1.5e+2",
                           "0.0001",
                           "123456789012345",
                           "3.14159265358979",
                           "1e22",
                           "7e-22",
                           "0.000000000000000000000000001",
                           "12345678901234567890123"};
    for (const char* t : texts) {
        // No text in the list means -1, so a parse that reports success without storing a value is
        // caught.
        double v = -1;
        ASSERT_TRUE(ParseDecimal(t, v)) << t;
        const double want = std::strtod(t, nullptr);
        // Short texts must give exactly the double strtod gives. Longer ones, such as the 23-digit
        // integer, may differ by a relative 1e-15, since their digits exceed what a double holds.
        if (std::string(t).size() <= 17)
            EXPECT_EQ(v, want) << t;
        else
            EXPECT_NEAR(v, want, std::fabs(want) * 1e-15) << t;
    }
    // Stricter than strtod, which would take the leading space, "inf", "nan" and hex, and would
    // stop quietly at the x of "1x". Here the whole text must be a plain decimal, and "1e999" is
    // refused because it overflows.
    for (const char* bad :
         {"", "-", ".", "e5", "1e", "1e+", "1.2.3", "1x", " 1", "inf", "nan", "0x10", "1e999"}) {
        double v = 42;
        EXPECT_FALSE(ParseDecimal(bad, v)) << bad;
        // A refused text must leave the caller's value alone, so a default set beforehand
        // survives.
        EXPECT_EQ(v, 42) << bad;
    }
}

}  // namespace
}  // namespace sw
