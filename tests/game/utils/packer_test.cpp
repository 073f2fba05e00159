// Packing numbers into one float: round trips over the edges of each range,
// refusals, and colours that survive the ways a float is stored.
#include "game/utils/packer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "tests/game/utils/utils_fixture.h"

namespace {

using Packer::kMax12;
using Packer::kMaxInt24;

class Packing : public UtilsFixture {};

// Values that fit must come back exactly, and the others must yield an empty result and not a
// rounded number. Unpacking is just as strict: it refuses negative, fractional, too large and
// non-finite floats.
TEST_F(Packing, Int24RoundTripsOverItsRangeAndRefusesTheRest) {
    for (int64_t v :
         {int64_t{0}, int64_t{1}, int64_t{255}, int64_t{4096}, kMaxInt24 / 2, kMaxInt24 - 1, kMaxInt24}) {
        auto f = Packer::PackInt24(v);
        ASSERT_TRUE(f) << v;
        EXPECT_EQ(Packer::UnpackInt24(*f), v);
    }
    // 2^24 + 1 is the first integer a float cannot hold; 2^24 itself is out of 24 bits.
    for (int64_t v : {int64_t{-1}, kMaxInt24 + 1, kMaxInt24 + 2, int64_t{1} << 40})
        EXPECT_FALSE(Packer::PackInt24(v)) << v;
    for (float f : {-1.0f, 0.5f, 16777216.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(Packer::UnpackInt24(f)) << f;
    // Four refused packs and five refused unpacks, with one warning for each, make 9. Adding a
    // refused value to either list changes this number.
    EXPECT_EQ(Logged(sw::LogLevel::Warning, "[Packer]"), 9);
}

TEST_F(Packing, PairsOf12BitsRoundTripAndRefuseOutOfRangeHalves) {
    const int64_t edges[] = {0, 1, 2048, kMax12 - 1, kMax12};
    for (int64_t a : edges)
        for (int64_t b : edges) {
            // Running both loops over the same edges covers each pair in both orders, so halves
            // that were swapped while packing or unpacking would be noticed.
            auto f = Packer::Pack12(a, b);
            ASSERT_TRUE(f) << a << "," << b;
            EXPECT_EQ(Packer::Unpack12(*f), (Packer::Pair12{int(a), int(b)}));
        }
    // Each row breaks one bound of one half and keeps the other half valid, so a missing check
    // cannot hide behind another one.
    const int64_t bad[][2] = {{-1, 0}, {0, -1}, {kMax12 + 1, 0}, {0, kMax12 + 1}};
    for (auto& p : bad) EXPECT_FALSE(Packer::Pack12(p[0], p[1])) << p[0] << "," << p[1];
    EXPECT_FALSE(Packer::Unpack12(2.5f));
}

// The float a colour packs to, written as text and read back, and widened to double.
float ThroughText(float f) {
    char buf[32];
    // Nine significant digits are enough to bring any finite float back unchanged; with fewer,
    // neighbouring floats could be written as the same text.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return std::strtof(buf, nullptr);
}

TEST_F(Packing, ColourBytesRoundTripExceptTheDocumentedFew) {
    int refused = 0;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int rg : {0x0000, 0x00ff, 0xff00, 0x7f80, 0xffff}) {
                // Red is the low byte of rg and green the high byte, so 0x7f80 gives red 128 and
                // green 127.
                Color32 c{uint8_t(rg & 0xff), uint8_t(rg >> 8), uint8_t(b), uint8_t(a)};
                auto f = Packer::PackColor(c);
                // Red and green play no part in a refusal: only alpha 109 or 237 together with
                // blue of 128 or more is turned down.
                bool shouldRefuse = (a == 109 || a == 237) && b >= 128;
                ASSERT_EQ(!f, shouldRefuse) << a << " " << b << " " << rg;
                if (!f) {
                    ++refused;
                    continue;
                }
                // A NaN need not keep its bits when it is converted or printed, so a packed colour
                // has to be a finite number to survive the two trips below.
                ASSERT_TRUE(std::isfinite(*f));
                ASSERT_EQ(Packer::UnpackColor(*f), c);
                ASSERT_EQ(Packer::UnpackColor(ThroughText(*f)), c);
                ASSERT_EQ(Packer::UnpackColor(static_cast<float>(static_cast<double>(*f))), c);
            }
    // Two alphas, 128 blues and five red-green samples make 1280 refusals among the 327680 colours
    // tried.
    EXPECT_EQ(refused, 2 * 128 * 5);
    EXPECT_FALSE(Packer::UnpackColor(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(Packer::UnpackColor(-std::numeric_limits<float>::infinity()));
}

TEST_F(Packing, FloatColoursAreRoundedToBytesAndClampedWithAReport) {
    sw::Color exact{10 / 255.0f, 0, 1, 128 / 255.0f};
    auto f = Packer::PackColor(exact);
    ASSERT_TRUE(f);
    EXPECT_EQ(Packer::UnpackColor(*f), (Color32{10, 0, 255, 128}));
    EXPECT_EQ(Packer::ToColor(*Packer::UnpackColor(*f)), exact);
    EXPECT_EQ(Logged(sw::LogLevel::Warning, "clamped"), 0);

    // Two channels are out of range, yet one warning covers the whole colour. The bytes come from
    // -0.5 to 0, 2 to 255, and 0.5 * 255 = 127.5 rounded up to 128.
    auto clamped = Packer::PackColor(sw::Color{-0.5f, 2, 0.5f, 1});
    ASSERT_TRUE(clamped);
    EXPECT_EQ(Packer::UnpackColor(*clamped), (Color32{0, 255, 128, 255}));
    EXPECT_EQ(Logged(sw::LogLevel::Warning, "clamped"), 1);

    // NaN lies neither above nor below the range, so there is no nearer end to clamp it to, and
    // the colour is refused.
    EXPECT_FALSE(Packer::PackColor(sw::Color{std::nanf(""), 0, 0, 1}));
}

}  // namespace
