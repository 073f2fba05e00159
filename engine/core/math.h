// Small value types shared by engine and game: vectors, colours, rotations.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sw {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 Scale(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
};

// RGBA, each component 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

// Unit quaternion. Euler angles are degrees, applied in the order z, x, y (yaw last).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    static Quat Euler(Vec3 degrees);
    Vec3 EulerAngles() const;  // degrees in [0, 360)
    Quat operator*(Quat o) const;
    Vec3 Rotate(Vec3 v) const;
    Quat Inverse() const { return {-x, -y, -z, w}; }
    static float Angle(Quat a, Quat b);  // degrees between two rotations
};

// The one 4x4 matrix of engine and renderer: column-major like GL, so data()
// goes to a shader as it is. a(row, col) reads and writes an element.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& operator()(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float operator()(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    const float* data() const { return m.data(); }

    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(Vec3 p) const;
    Vec3 Point(Vec3 p) const { return MultiplyPoint(p); }
    Vec3 Dir(Vec3 d) const;  // without the translation
    // Homogeneous transform: out is divided by w, which is returned.
    float Project(Vec3 p, Vec3& out) const;

    static Mat4 Translate(Vec3 t);
    static Mat4 Scale(Vec3 s);
    static Mat4 Rotate(Quat q);
    static Mat4 AxisAngle(Vec3 axis, float degrees);  // identity for a zero axis
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);          // Translate * Rotate * Scale
    // Left-handed view (x right, y up, +z into the screen), as the game's board
    // is authored: a camera looking along +z sees +x on its right.
    static Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up);
    // Left-handed perspective: view z in [near, far] maps to NDC [-1, 1].
    static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Mat4 Ortho(float l, float r, float b, float t, float n, float f);
    // v scaled to length 1; up (0, 1, 0) for a zero vector, which the camera helpers expect.
    static Vec3 Normalize(Vec3 v);
    // Inverse-transpose of the upper 3x3 (column-major), for normals under non-uniform scale.
    std::array<float, 9> NormalMatrix() const;
};

}  // namespace sw
