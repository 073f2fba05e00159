// The window's first size: the asked size at the monitor's scale, never more than
// 90 % of the work area, its shape kept, never below the size every panel needs.
#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"

namespace sw {
namespace {

TEST(WindowSize, FitsTheWorkAreaKeepingItsShape) {
    const struct {
        const char* name;
        int width, height;
        float scale;
        int workWidth, workHeight;
        WindowSize expect;
    } cases[] = {
        {"fits as asked", 540, 960, 1, 720, 1280, {540, 960}},
        {"2x on 1280x1024: 90 % of the height", 540, 960, 2, 1280, 1024, {518, 922}},
        {"a panel under the screen's height", 540, 960, 1, 1920, 1050, {532, 945}},
        {"landscape capped by the width", 1600, 900, 1, 1280, 1024, {1152, 648}},
        {"a tiny screen still gets the minimum", 540, 960, 1, 400, 300, {kMinWindowWidth, kMinWindowHeight}},
        {"no work area known", 540, 960, 1, 0, 0, {540, 960}},
    };
    for (const auto& c : cases) {
        const WindowSize s = FitWindow(c.width, c.height, c.scale, c.workWidth, c.workHeight);
        EXPECT_EQ(s.width, c.expect.width) << c.name;
        EXPECT_EQ(s.height, c.expect.height) << c.name;
    }
}

}  // namespace
}  // namespace sw
