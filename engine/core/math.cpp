// Rotations and matrices. Euler order z, x, y matches the authored assets:
// roll first, yaw about +y last.
#include "engine/core/math.h"

namespace sw {

namespace {
constexpr float kDeg2Rad = 3.14159265358979323846f / 180.0f;
constexpr float kRad2Deg = 180.0f / 3.14159265358979323846f;

// fmod keeps the sign of its input, so -90 needs the added turn to become 270. A tiny negative
// such as -1e-9 then rounds to exactly 360, which the last line turns into 0.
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
    // Pitch lies within -90 to 90 before wrapping, so the angles can differ from those given to
    // Euler and still mean the same rotation: (120, 0, 0) returns as (60, 180, 180).
    float ax = std::atan2(-r12, cx), ay, az;
    if (cx > 1e-5f) {
        ay = std::atan2(r02, r22);
        az = std::atan2(r10, r11);
    } else {  // gimbal lock: fold roll into yaw
        // With pitch at 90 only yaw minus roll is left in the matrix, so (90, 50, 20) returns as
        // (90, 30, 0); at -90 it is their sum.
        ay = std::atan2(-r20, r00);
        az = 0;
    }
    return {Wrap360(ax * kRad2Deg), Wrap360(ay * kRad2Deg), Wrap360(az * kRad2Deg)};
}

Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Needs a unit quaternion. For a 90 degree yaw and v = (0, 0, 1), t is (1.414, 0, 0) and the sum
// comes to (1, 0, 0).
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
    // q and -q are the same rotation, so fabs takes the shorter way round and keeps the result
    // within 0 to 180: r.w = -0.924 with v = 0.383 gives 45, not 315.
    return 2.0f * std::atan2(v, std::fabs(r.w)) * kRad2Deg;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += (*this)(row, k) * o(k, c);
            r(row, c) = v;
        }
    return r;
}

// Storage is column-major, with the translation in m[12] to m[14]. The bottom row is ignored, so a
// perspective matrix needs Project instead.
Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 Mat4::Dir(Vec3 d) const {
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

// With a Perspective matrix w is the view depth. At w = 0 the division gives no finite point, so
// callers must check the returned w before using out.
float Mat4::Project(Vec3 p, Vec3& out) const {
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    out = MultiplyPoint(p) * (1.0f / w);
    return w;
}

Mat4 Mat4::Translate(Vec3 t) {
    Mat4 r;
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Mat4 Mat4::Scale(Vec3 s) {
    Mat4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    return r;
}

Mat4 Mat4::Rotate(Quat q) {
    Mat4 r;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    r(0, 0) = 1 - 2 * (y * y + z * z);
    r(0, 1) = 2 * (x * y - z * w);
    r(0, 2) = 2 * (x * z + y * w);
    r(1, 0) = 2 * (x * y + z * w);
    r(1, 1) = 1 - 2 * (x * x + z * z);
    r(1, 2) = 2 * (y * z - x * w);
    r(2, 0) = 2 * (x * z - y * w);
    r(2, 1) = 2 * (y * z + x * w);
    r(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

Mat4 Mat4::AxisAngle(Vec3 axis, float degrees) {
    float a = degrees * 3.14159265f / 180.0f;
    float len = axis.Magnitude();
    if (len < 1e-6f) return {};
    axis = axis * (1.0f / len);
    float s = std::sin(a * 0.5f);
    return Rotate(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(a * 0.5f)});
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
    return Translate(t) * Rotate(r) * Scale(s);
}

// View space looks along +z: from eye (0, 0, -5) towards the origin, the origin lands at (0, 0,
// 5). up must not be parallel to the view direction, or r falls back to a fixed vector.
Mat4 Mat4::LookAt(Vec3 eye, Vec3 target, Vec3 up) {
    Vec3 f = Normalize(target - eye);
    Vec3 r = Normalize(Vec3::Cross(up, f));
    Vec3 u = Vec3::Cross(f, r);
    Mat4 v;
    v(0, 0) = r.x;
    v(0, 1) = r.y;
    v(0, 2) = r.z;
    v(0, 3) = -Vec3::Dot(r, eye);
    v(1, 0) = u.x;
    v(1, 1) = u.y;
    v(1, 2) = u.z;
    v(1, 3) = -Vec3::Dot(u, eye);
    v(2, 0) = f.x;
    v(2, 1) = f.y;
    v(2, 2) = f.z;
    v(2, 3) = -Vec3::Dot(f, eye);
    return v;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    float t = 1.0f / std::tan(fovYDeg * 3.14159265f / 360.0f);
    Mat4 p;
    // The default diagonal must go, since w has to equal z alone. Depth runs from -1 at near to 1
    // at far: planes 1 and 3 give terms 2 and -3, so (2 - 3) / 1 = -1 and (6 - 3) / 3 = 1.
    p.m.fill(0);
    p(0, 0) = t / aspect;
    p(1, 1) = t;
    p(2, 2) = (farZ + nearZ) / (farZ - nearZ);
    p(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
    p(3, 2) = 1;
    return p;
}

// Each range maps linearly to -1..1: with l = 0 and r = 200, x = 50 becomes 0.5 - 1 = -0.5.
// Opposite bounds must differ.
Mat4 Mat4::Ortho(float l, float r, float b, float t, float n, float f) {
    Mat4 p;
    p(0, 0) = 2 / (r - l);
    p(0, 3) = -(r + l) / (r - l);
    p(1, 1) = 2 / (t - b);
    p(1, 3) = -(t + b) / (t - b);
    p(2, 2) = 2 / (f - n);
    p(2, 3) = -(f + n) / (f - n);
    return p;
}

Vec3 Mat4::Normalize(Vec3 v) {
    float l = v.Magnitude();
    return l > 1e-9f ? v * (1.0f / l) : Vec3{0, 1, 0};
}

std::array<float, 9> Mat4::NormalMatrix() const {
    const Mat4& a = *this;
    float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    float c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    float c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    float det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    // A singular matrix yields all zeros instead of infinities. Otherwise lengths are not kept:
    // scale (2, 1, 1) turns the normal (1, 1, 0) into (0.5, 1, 0), which still has to be
    // normalised.
    float id = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // The cofactor matrix over det is the inverse-transpose.
    return {
        c00 * id, (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * id, (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * id,
        c01 * id, (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * id, (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * id,
        c02 * id, (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * id, (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * id};
}

}  // namespace sw
