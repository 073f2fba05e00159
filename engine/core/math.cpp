// Rotations and matrices. Euler order z, x, y matches the authored assets:
// roll first, yaw about +y last.
#include "engine/core/math.h"


namespace sw {

namespace {
constexpr float kDeg2Rad = 3.14159265358979323846f / 180.0f;
constexpr float kRad2Deg = 180.0f / 3.14159265358979323846f;

float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    return r >= 360.0f ? 0.0f : r;
}
}  // namespace

Quat Quat::Euler(Vec3 d) {
    float hx = d.x * kDeg2Rad * 0.5f, hy = d.y * kDeg2Rad * 0.5f, hz = d.z * kDeg2Rad * 0.5f;
    Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quat qy{0, std::sin(hy), 0, std::cos(hy)};
    Quat qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Vec3 Quat::EulerAngles() const {
    // Rows of R = Ry * Rx * Rz; see Euler above.
    float r02 = 2 * (x * z + w * y), r22 = 1 - 2 * (x * x + y * y);
    float r10 = 2 * (x * y + w * z), r11 = 1 - 2 * (x * x + z * z);
    float r12 = 2 * (y * z - w * x);
    float r00 = 1 - 2 * (y * y + z * z), r20 = 2 * (x * z - w * y);
    // atan2 over cos(x) = |(r10, r11)| keeps pitch exact near +-90, where asin is not.
    float cx = std::sqrt(r10 * r10 + r11 * r11);
    float ax = std::atan2(-r12, cx), ay, az;
    if (cx > 1e-5f) {
        ay = std::atan2(r02, r22);
        az = std::atan2(r10, r11);
    } else {  // gimbal lock: fold roll into yaw
        ay = std::atan2(-r20, r00);
        az = 0;
    }
    return {Wrap360(ax * kRad2Deg), Wrap360(ay * kRad2Deg), Wrap360(az * kRad2Deg)};
}

Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::Rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * w + Vec3::Cross(u, t);
}

// atan2 of the relative rotation rather than acos of a dot product, which
// loses small angles to float rounding near 1.
float Quat::Angle(Quat a, Quat b) {
    Quat r = a.Inverse() * b;
    float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return 2.0f * std::atan2(v, std::fabs(r.w)) * kRad2Deg;
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
    Vec3 c0 = r.Rotate({1, 0, 0}) * s.x, c1 = r.Rotate({0, 1, 0}) * s.y, c2 = r.Rotate({0, 0, 1}) * s.z;
    Mat4 m;
    m.m[0] = c0.x; m.m[1] = c0.y; m.m[2] = c0.z; m.m[3] = 0;
    m.m[4] = c1.x; m.m[5] = c1.y; m.m[6] = c1.z; m.m[7] = 0;
    m.m[8] = c2.x; m.m[9] = c2.y; m.m[10] = c2.z; m.m[11] = 0;
    m.m[12] = t.x; m.m[13] = t.y; m.m[14] = t.z; m.m[15] = 1;
    return m;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = v;
        }
    return r;
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

}  // namespace sw
