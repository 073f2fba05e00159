// Multisampling where it is cheap: a GPU gets 4 samples, a software rasterizer
// none, and --msaa overrides the choice either way.
#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"

namespace sw {
namespace {

TEST(Multisample, OnlyAGpuIsTakenForCheap) {
    const struct {
        const char* renderer;
        bool cheap;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"softpipe", false},
        {"Google SwiftShader", false},
        {"Mesa X11 Software Rasterizer", false},
        {"", false},  // no answer: no risk taken
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MultisamplesCheaply(c.renderer), c.cheap) << c.renderer;
}

TEST(Multisample, TheFlagSetsTheSamplesOrSaysWhatIsWrong) {
    DesktopOptions o;
    std::string error;
    ASSERT_TRUE(ParseDesktopArgs({}, o, error)) << error;
    EXPECT_EQ(o.samples, -1);
    ASSERT_TRUE(ParseDesktopArgs({"--msaa", "0"}, o, error)) << error;
    EXPECT_EQ(o.samples, 0);
    for (const char* bad : {"17", "-1", "four", ""}) {
        DesktopOptions b;
        EXPECT_FALSE(ParseDesktopArgs({"--msaa", bad}, b, error)) << bad;
        EXPECT_NE(error.find("--msaa"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace sw
