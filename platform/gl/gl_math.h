// The renderer's own matrix helpers (column-major, like GL), so that drawing
// needs nothing from the engine but its plain value types.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/math.h"

namespace sw::gl {

struct M4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& operator()(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float operator()(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    const float* data() const { return m.data(); }

    M4 operator*(const M4& o) const {
        M4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += (*this)(rr, k) * o(k, c);
                r(rr, c) = s;
            }
        return r;
    }
    Vec3 Point(Vec3 p) const {
        return {(*this)(0, 0) * p.x + (*this)(0, 1) * p.y + (*this)(0, 2) * p.z + (*this)(0, 3),
                (*this)(1, 0) * p.x + (*this)(1, 1) * p.y + (*this)(1, 2) * p.z + (*this)(1, 3),
                (*this)(2, 0) * p.x + (*this)(2, 1) * p.y + (*this)(2, 2) * p.z + (*this)(2, 3)};
    }
    Vec3 Dir(Vec3 d) const {
        return {(*this)(0, 0) * d.x + (*this)(0, 1) * d.y + (*this)(0, 2) * d.z,
                (*this)(1, 0) * d.x + (*this)(1, 1) * d.y + (*this)(1, 2) * d.z,
                (*this)(2, 0) * d.x + (*this)(2, 1) * d.y + (*this)(2, 2) * d.z};
    }
    // Homogeneous transform; returns w.
    float Project(Vec3 p, Vec3& out) const {
        float w = (*this)(3, 0) * p.x + (*this)(3, 1) * p.y + (*this)(3, 2) * p.z + (*this)(3, 3);
        Vec3 q = Point(p);
        out = q * (1.0f / w);
        return w;
    }

    static M4 Translate(Vec3 t) {
        M4 r;
        r(0, 3) = t.x; r(1, 3) = t.y; r(2, 3) = t.z;
        return r;
    }
    static M4 Scale(Vec3 s) {
        M4 r;
        r(0, 0) = s.x; r(1, 1) = s.y; r(2, 2) = s.z;
        return r;
    }
    static M4 Rotate(Quat q) {
        M4 r;
        float x = q.x, y = q.y, z = q.z, w = q.w;
        r(0, 0) = 1 - 2 * (y * y + z * z); r(0, 1) = 2 * (x * y - z * w); r(0, 2) = 2 * (x * z + y * w);
        r(1, 0) = 2 * (x * y + z * w); r(1, 1) = 1 - 2 * (x * x + z * z); r(1, 2) = 2 * (y * z - x * w);
        r(2, 0) = 2 * (x * z - y * w); r(2, 1) = 2 * (y * z + x * w); r(2, 2) = 1 - 2 * (x * x + y * y);
        return r;
    }
    static M4 AxisAngle(Vec3 axis, float degrees) {
        float a = degrees * 3.14159265f / 180.0f;
        float s = std::sin(a * 0.5f);
        float len = axis.Magnitude();
        if (len < 1e-6f) return {};
        axis = axis * (1.0f / len);
        return Rotate(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(a * 0.5f)});
    }
    static M4 TRS(Vec3 t, Quat q, Vec3 s) { return Translate(t) * Rotate(q) * Scale(s); }

    // Left-handed view (x right, y up, +z into the screen), as the game's
    // board is authored: a camera looking along +z sees +x on its right.
    static M4 LookAt(Vec3 eye, Vec3 target, Vec3 up) {
        Vec3 f = Normalize(target - eye);
        Vec3 r = Normalize(Vec3::Cross(up, f));
        Vec3 u = Vec3::Cross(f, r);
        M4 v;
        v(0, 0) = r.x; v(0, 1) = r.y; v(0, 2) = r.z; v(0, 3) = -Vec3::Dot(r, eye);
        v(1, 0) = u.x; v(1, 1) = u.y; v(1, 2) = u.z; v(1, 3) = -Vec3::Dot(u, eye);
        v(2, 0) = f.x; v(2, 1) = f.y; v(2, 2) = f.z; v(2, 3) = -Vec3::Dot(f, eye);
        return v;
    }
    // Left-handed perspective: view z in [near, far] maps to NDC [-1, 1].
    static M4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
        float t = 1.0f / std::tan(fovYDeg * 3.14159265f / 360.0f);
        M4 p;
        p.m.fill(0);
        p(0, 0) = t / aspect;
        p(1, 1) = t;
        p(2, 2) = (farZ + nearZ) / (farZ - nearZ);
        p(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
        p(3, 2) = 1;
        return p;
    }
    static M4 Ortho(float l, float r, float b, float t, float n, float f) {
        M4 p;
        p(0, 0) = 2 / (r - l); p(0, 3) = -(r + l) / (r - l);
        p(1, 1) = 2 / (t - b); p(1, 3) = -(t + b) / (t - b);
        p(2, 2) = 2 / (f - n); p(2, 3) = -(f + n) / (f - n);
        return p;
    }
    static Vec3 Normalize(Vec3 v) {
        float l = v.Magnitude();
        return l > 1e-9f ? v * (1.0f / l) : Vec3{0, 1, 0};
    }

    // Inverse-transpose of the upper 3x3, for normals under non-uniform scale.
    std::array<float, 9> NormalMatrix() const {
        const M4& a = *this;
        float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
        float c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
        float c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
        float det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
        float id = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
        // The cofactor matrix over det is the inverse-transpose; stored column-major.
        std::array<float, 9> n{};
        n[0] = c00 * id;
        n[1] = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * id;
        n[2] = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * id;
        n[3] = c01 * id;
        n[4] = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * id;
        n[5] = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * id;
        n[6] = c02 * id;
        n[7] = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * id;
        n[8] = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * id;
        return n;
    }
};

inline Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace sw::gl
