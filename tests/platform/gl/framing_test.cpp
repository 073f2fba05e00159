// Framing the board between the screen labels: how much of the band it fills on
// any screen, and when the camera jumps, eases or keeps a label's room.
#include "platform/gl/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sw::gl {
namespace {

constexpr float kFov = 40, kPitch = 57, kMargin = 0.05f;

FramingInput Board(Vec3 lo, Vec3 hi, float aspect, float top, float bottom, float dt = 1.0f / 60) {
    FramingInput in;
    in.lo = lo;
    in.hi = hi;
    in.aspect = aspect;
    in.wantTop = top;
    in.wantBottom = bottom;
    in.fieldOfView = kFov;
    in.pitch = kPitch;
    in.margin = kMargin;
    in.dt = dt;
    return in;
}

// Screen extents of the bounds, as shares of the view from its top-left corner.
struct Extents {
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
};
Extents OnScreen(const Framing& f, const FramingInput& in) {
    M4 vp = f.Projection(kFov, in.aspect) * M4::LookAt(f.eye, f.target, {0, 1, 0});
    Extents e;
    for (int i = 0; i < 8; ++i) {
        Vec3 p{(i & 1) ? in.hi.x : in.lo.x, (i & 2) ? in.hi.y : in.lo.y, (i & 4) ? in.hi.z : in.lo.z}, ndc;
        EXPECT_GT(vp.Project(p, ndc), 0.0f);
        const float x = (ndc.x + 1) / 2, y = (1 - ndc.y) / 2;
        e.x0 = std::min(e.x0, x);
        e.x1 = std::max(e.x1, x);
        e.y0 = std::min(e.y0, y);
        e.y1 = std::max(e.y1, y);
    }
    return e;
}

// Small and large boards alike reach the edges of the band on one axis and stay inside it.
TEST(BoardFraming, EveryBoardFillsTheBandBetweenTheLabels) {
    struct Screen {
        const char* name;
        float aspect;
    };
    const Screen screens[] = {
        {"phone", 390.0f / 844}, {"tall phone", 9.0f / 20}, {"tablet", 3.0f / 4}, {"landscape", 16.0f / 9}};
    struct Size {
        const char* name;
        Vec3 lo, hi;
    };
    const Size boards[] = {
        {"one column of five (level 0)", {-0.5f, -0.2f, -0.5f}, {1.5f, 1.0f, 4.5f}},
        {"eight by eight", {-0.5f, -0.2f, -0.5f}, {7.5f, 1.0f, 7.5f}},
        {"sixteen by twenty", {-0.5f, -0.2f, -0.5f}, {15.5f, 1.0f, 19.5f}},
        {"wide and shallow", {-0.5f, -0.2f, -0.5f}, {11.5f, 1.0f, 2.5f}},
    };
    const float top = 0.14f, bottom = 0.2f;
    for (const Screen& s : screens)
        for (const Size& b : boards) {
            SCOPED_TRACE(std::string(s.name) + ", " + b.name);
            BoardFraming framing;
            FramingInput in = Board(b.lo, b.hi, s.aspect, top, bottom);
            Framing f = framing.Update(in);
            Extents e = OnScreen(f, in);
            const float band = 1 - top - bottom, slack = 0.01f;
            EXPECT_GE(e.y0, top - slack);
            EXPECT_LE(e.y1, 1 - bottom + slack);
            EXPECT_GE(e.x0, -slack);
            EXPECT_LE(e.x1, 1 + slack);
            const float fillY = (e.y1 - e.y0) / band, fillX = e.x1 - e.x0, want = 1 - 2 * kMargin - 0.04f;
            EXPECT_GE(std::max(fillX, fillY), want)
                << "fills " << fillX << " of the width, " << fillY << " of the band";
        }
}

// One run through two boards, frame by frame.
TEST(BoardFraming, ANewBoardIsFramedAtOnceAndAHiddenLabelKeepsItsRoom) {
    const float phone = 390.0f / 844;
    const Vec3 lo{-0.5f, -0.2f, -0.5f};
    struct Frame {
        const char* what;
        Vec3 hi;
        float wantTop, wantBottom;
        bool snapped;
        float bandBottom;  // < 0: not checked
    } frames[] = {
        {"first frame of a small board", {1.5f, 1.0f, 4.5f}, 0.14f, 0.2f, true, 0.2f},
        {"the hint hides at the first swipe", {1.5f, 1.0f, 4.5f}, 0.14f, 0, false, 0.2f},
        {"the column grows", {1.5f, 1.6f, 4.5f}, 0.14f, 0, false, 0.2f},
        {"the counter hides at the result", {1.5f, 1.6f, 4.5f}, 0, 0, false, 0.2f},
        {"the next, larger board, centred close by", {2.5f, 1.0f, 5.5f}, 0.14f, 0.1f, true, 0.1f},
        {"a taller label asks for more room", {2.5f, 1.0f, 5.5f}, 0.14f, 0.3f, false, -1},
    };
    BoardFraming framing;
    float lastBottom = 0;
    for (const Frame& fr : frames) {
        SCOPED_TRACE(fr.what);
        FramingInput in = Board(lo, fr.hi, phone, fr.wantTop, fr.wantBottom);
        Framing f = framing.Update(in);
        EXPECT_EQ(f.snapped, fr.snapped);
        if (fr.bandBottom >= 0)
            EXPECT_FLOAT_EQ(f.bandBottom, fr.bandBottom);
        else
            EXPECT_GT(f.bandBottom, lastBottom) << "grows towards the room asked for";
        if (fr.snapped) {
            // Exactly the new board's own fit: nothing of the previous camera.
            CameraFit fit =
                FitCamera(in.lo, in.hi, phone / (1 - f.bandTop - f.bandBottom), kFov, kPitch, kMargin);
            EXPECT_NEAR((f.eye - fit.eye).Magnitude(), 0, 1e-4f);
            EXPECT_NEAR((f.target - fit.target).Magnitude(), 0, 1e-4f);
        }
        lastBottom = f.bandBottom;
    }
}

// The avatar on a board of `width` tiles: how it grows on a phone.
TEST(MinSizeGrowth, SmallOnScreenGrowsToItsShareAndABodyOnItKeepsItsShape) {
    const float phone = 390.0f / 844;
    struct Case {
        const char* board;
        float width;
        bool grows;
    } cases[] = {
        {"two tiles wide", 2, false}, {"eight tiles wide", 8, true}, {"twenty tiles wide", 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        BoardFraming framing;
        FramingInput in =
            Board({-0.5f, -0.2f, -0.5f}, {c.width - 0.5f, 1.0f, c.width - 0.5f}, phone, 0.14f, 0.2f);
        Framing f = framing.Update(in);
        const M4 vp = f.Projection(kFov, phone) * M4::LookAt(f.eye, f.target, {0, 1, 0});
        const Vec3 origin{c.width / 2, 0.1f, c.width / 2}, body = origin + Vec3{0, 0.4f, 0};
        // The column grows to three times as tall and 1.2 times as wide; the body
        // (0.6 tall) to a twentieth of the view, at most twice its size.
        const std::vector<MinSizeDraw> groups = {{origin, 0.8f, 0.06f, 3.0f, 1.2f, -1},
                                                 {body, 0.6f, 0.05f, 2.0f, 1, 0}};
        const std::vector<M4> g = MinSizeGrowth(groups, vp);
        ASSERT_EQ(g.size(), 2u);
        auto share = [&](const M4& m, Vec3 p, float h) {
            Vec3 a, b;
            vp.Project(m.Point(p), a);
            vp.Project(m.Point(p + Vec3{0, h, 0}), b);
            return std::fabs(b.y - a.y) / 2;
        };
        const float before = share(M4{}, origin, 0.8f), after = share(g[0], origin, 0.8f);
        EXPECT_NEAR((g[0].Point(origin) - origin).Magnitude(), 0, 1e-4f) << "grows about its origin";
        if (!c.grows) {
            EXPECT_GE(before, 0.06f);
            EXPECT_NEAR(after, before, 1e-5f);
            continue;
        }
        EXPECT_LT(before, 0.06f);
        // Up to its share, at most three times as tall (perspective adds a little on the way).
        const float wanted = std::min(0.06f, before * 3.0f);
        EXPECT_GE(after, wanted - 1e-4f);
        EXPECT_LE(after, wanted * 1.15f);
        const float widen = g[0].Dir({1, 0, 0}).Magnitude();
        EXPECT_LE(widen, 1.2f + 1e-4f);
        // The body stands where the grown column puts it, scaled alike on every axis.
        const float bodyShare = share(M4{}, body, 0.6f);
        const float body3 = std::max(widen, std::clamp(0.05f / bodyShare, 1.0f, 2.0f));
        EXPECT_NEAR((g[1].Point(body) - g[0].Point(body)).Magnitude(), 0, 1e-4f);
        EXPECT_NEAR(g[1].Dir({0, 1, 0}).Magnitude(), body3, 1e-4f);
        EXPECT_NEAR(g[1].Dir({1, 0, 0}).Magnitude(), body3, 1e-4f);
        EXPECT_NEAR(g[1].Dir({0, 0, 1}).Magnitude(), body3, 1e-4f);
    }
}

}  // namespace
}  // namespace sw::gl
