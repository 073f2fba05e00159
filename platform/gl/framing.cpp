// Board framing between the screen labels.
#include "platform/gl/framing.h"

#include <algorithm>
#include <cmath>

namespace sw::gl {
namespace {

// Height is left out on purpose of the test: a board that only grows taller eases to its new
// framing instead of snapping.
bool SameFootprint(Vec3 aLo, Vec3 aHi, Vec3 bLo, Vec3 bHi) {
    const float d = BoardFraming::kNewBoardShift;
    return std::fabs(aLo.x - bLo.x) <= d && std::fabs(aLo.z - bLo.z) <= d && std::fabs(aHi.x - bHi.x) <= d &&
           std::fabs(aHi.z - bHi.z) <= d;
}

}  // namespace

// The bits of the index choose the side on x, y and z: corner 5 (binary 101) is hi.x, lo.y, hi.z.
void Corners(Vec3 lo, Vec3 hi, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
}

CameraFit FitCamera(Vec3 lo, Vec3 hi, float aspect, float fovYDeg, float pitchDeg, float margin) {
    const float pi = 3.14159265f;
    float p = pitchDeg * pi / 180.0f;
    // Pitch 0 looks level along +z, and larger angles tip the view down: 57 degrees gives about
    // (0, -0.84, 0.54).
    Vec3 f{0, -std::sin(p), std::cos(p)};
    Vec3 center = (lo + hi) * 0.5f;
    Vec3 corners[8];
    Corners(lo, hi, corners);
    float ty = std::tan(fovYDeg * pi / 360.0f), tx = ty * aspect;
    // The margin is taken from both sides: 0.05 leaves 0.9, so the box may span 1.8 of the 2 NDC
    // units.
    float limit = std::max(0.05f, 1.0f - 2.0f * margin);
    float radius = std::max((hi - lo).Magnitude() * 0.5f, 0.5f);
    Vec3 target = center;
    float dist = radius / std::sin(std::min(fovYDeg, fovYDeg * aspect) * pi / 360.0f);
    // Extents in NDC of the box from a camera at target - f * d.
    auto extents = [&](Vec3 tgt, float d, float& x0, float& x1, float& y0, float& y1) {
        M4 view = M4::LookAt(tgt - f * d, tgt, {0, 1, 0});
        x0 = y0 = 1e9f;
        x1 = y1 = -1e9f;
        for (auto& c : corners) {
            Vec3 q = view.Point(c);
            // A corner beside or behind the camera would divide by zero or flip its sign; the
            // clamp makes its extent huge instead.
            float z = std::max(q.z, 1e-3f);
            x0 = std::min(x0, q.x / (z * tx));
            x1 = std::max(x1, q.x / (z * tx));
            y0 = std::min(y0, q.y / (z * ty));
            y1 = std::max(y1, q.y / (z * ty));
        }
    };
    // Recentring changes the perspective and so the extents, hence the repeats until the middle is
    // within 1e-4 of the centre.
    for (int iter = 0; iter < 6; ++iter) {
        // Closest distance that fits, by bisection (the extents shrink as the camera backs off).
        float a = radius * 0.2f, b = radius * 40.0f;
        for (int k = 0; k < 40; ++k) {
            float m = 0.5f * (a + b), x0, x1, y0, y1;
            extents(target, m, x0, x1, y0, y1);
            // Width and height are compared, not the edges against the screen, because the
            // recentring below takes care of the offset.
            bool fits = (x1 - x0) <= 2 * limit && (y1 - y0) <= 2 * limit && x0 > -1.5f && y0 > -1.5f;
            (fits ? b : a) = m;
        }
        dist = b;
        // Recentre: slide the target in the view plane by the offset of the extents' middle.
        float x0, x1, y0, y1;
        extents(target, dist, x0, x1, y0, y1);
        M4 view = M4::LookAt(target - f * dist, target, {0, 1, 0});
        // The view matrix's first two rows are the camera's right and up axes in world space.
        Vec3 right{view(0, 0), view(0, 1), view(0, 2)}, up{view(1, 0), view(1, 1), view(1, 2)};
        float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
        if (std::fabs(cx) < 1e-4f && std::fabs(cy) < 1e-4f) break;
        target = target + right * (cx * tx * dist) + up * (cy * ty * dist);
    }
    CameraFit fit;
    fit.target = target;
    fit.eye = target - f * dist;
    fit.nearZ = std::max(0.05f, dist - radius * 2.5f);
    fit.farZ = dist + radius * 3.0f + 10.0f;
    return fit;
}

// Squeezes the picture into the band. With bandTop 0.2 and bandBottom 0.1, y is scaled by 0.7 and
// moved by -0.1, so [-1, 1] becomes [-0.8, 0.6]. The two bands must sum to less than 1; Update's
// clamps keep them to 0.8 at most.
M4 Framing::Projection(float fieldOfView, float aspect) const {
    const float band = 1.0f - bandTop - bandBottom;
    M4 proj = M4::Perspective(fieldOfView, aspect / band, nearZ, farZ);
    // In clip space, so depth is untouched: y from [-1, 1] to the band.
    for (int c = 0; c < 4; ++c) proj(1, c) = proj(1, c) * band + proj(3, c) * (bandBottom - bandTop);
    return proj;
}

Framing BoardFraming::Update(const FramingInput& in) {
    const float wantTop = std::clamp(in.wantTop, 0.0f, 0.4f);
    const float wantBottom = std::clamp(in.wantBottom, 0.0f, 0.4f);
    const bool snap = !valid_ || !SameFootprint(lo_, hi_, in.lo, in.hi);
    // Exponential easing covers the same ground at any frame rate; a zero or negative dt moves
    // nothing.
    const float k = 1.0f - std::exp(-std::max(in.dt, 0.0f) * kEaseRate);
    if (snap) {
        bandTop_ = wantTop;
        bandBottom_ = wantBottom;
    } else {
        // On the same board the bands only grow: a wish of 0.1 leaves a band of 0.2 alone, so a
        // label that disappears does not move the board. A snap resets them.
        bandTop_ += (std::max(bandTop_, wantTop) - bandTop_) * k;
        bandBottom_ += (std::max(bandBottom_, wantBottom) - bandBottom_) * k;
    }
    const float band = 1.0f - bandTop_ - bandBottom_;
    CameraFit fit = FitCamera(in.lo, in.hi, in.aspect / band, in.fieldOfView, in.pitch, in.margin);
    if (snap) {
        eye_ = fit.eye;
        target_ = fit.target;
    } else {
        eye_ = Vec3::Lerp(eye_, fit.eye, k);
        target_ = Vec3::Lerp(target_, fit.target, k);
    }
    valid_ = true;
    // Stored on each call, so the next one compares with the previous frame and a slow drift does
    // not add up to a snap.
    lo_ = in.lo;
    hi_ = in.hi;

    Framing f;
    f.eye = eye_;
    f.target = target_;
    f.nearZ = fit.nearZ;
    f.farZ = fit.farZ;
    f.bandTop = bandTop_;
    f.bandBottom = bandBottom_;
    f.snapped = snap;
    return f;
}

std::vector<M4> MinSizeGrowth(const std::vector<MinSizeDraw>& groups, const M4& viewProjection) {
    struct Grown {
        float widen = 1, stretch = 1;
    };
    // How many times taller the group must be drawn to reach its share, within its cap.
    auto need = [&viewProjection](const MinSizeDraw& g) {
        Vec3 a, b;
        if (viewProjection.Project(g.origin, a) <= 0 ||
            viewProjection.Project(g.origin + Vec3{0, g.height, 0}, b) <= 0)
            return 1.0f;
        // NDC is 2 units tall, hence the half. Ends at 0.10 and 0.16 give a share of 0.03; a
        // wanted 0.05 asks for 1.67 times.
        const float share = std::fabs(b.y - a.y) * 0.5f;
        if (share <= 1e-6f || share >= g.screenShare) return 1.0f;
        return std::min(g.screenShare / share, std::max(g.maxScale, 1.0f));
    };
    std::vector<M4> out(groups.size());
    std::vector<Grown> grown(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const MinSizeDraw& g = groups[i];
        if (g.outer >= 0) {
            const size_t o = static_cast<size_t>(g.outer);
            // An outer group must come before its inner ones, as its growth is needed here.
            if (o >= i) continue;
            const Grown& up = grown[o];
            // Alike on every axis, and never narrower than the group it stands on.
            const float u = std::max(up.widen, need(g));
            const Vec3 pivot = out[o].Point(g.origin);
            // The outer matrix applies first, so its growth is divided out: outer 1.6 wide and 2.5
            // tall with u = 2 scales by 1.25 and 0.8, making 2 on every axis.
            out[i] = M4::Translate(pivot) * M4::Scale({u / up.widen, u / up.stretch, u / up.widen}) *
                     M4::Translate(pivot * -1.0f) * out[o];
            // The total growth, not the share added here, so a group nested deeper can divide by
            // it.
            grown[i] = {u, u};
            continue;
        }
        const float s = need(g);
        if (s <= 1.0f) continue;
        const float w = std::min(s, std::max(g.maxWiden, 1.0f));
        out[i] = M4::Translate(g.origin) * M4::Scale({w, s, w}) * M4::Translate(g.origin * -1.0f);
        grown[i] = {w, s};
    }
    return out;
}

}  // namespace sw::gl
