// Float sine, cosine and tangent for the angles a game turns through: reduced by
// quarter turns in double, then the usual minimax kernels (within an ulp of the
// C library's). The web build links these in place of libc's, which carry a
// reduction for arguments past 10^8 that costs more code than the rest of them.
// Past 2^28 the reduction loses bits; nothing here turns that far.
#pragma once
#include <cmath>

namespace sw::trig {

namespace detail {
struct Reduced {
    double y;  // in [-pi/4, pi/4]
    int quarter;
};
[[gnu::always_inline]] inline Reduced Reduce(float x) {
    constexpr double kInvHalfPi = 6.36619772367581382433e-01;
    // pi/2 in two parts, the first with its low bits zero so fn * kHalfPi1 is exact.
    constexpr double kHalfPi1 = 1.57079631090164184570e+00, kHalfPi1Tail = 1.58932547735281966916e-08;
    const float ax = std::fabs(x);
    if (ax < 0.785398163f) return {x, 0};
    const double fn = std::rint(static_cast<double>(x) * kInvHalfPi);
    int quarter;
    if (ax < 1e9f) {
        quarter = static_cast<int>(fn) & 3;
    } else {
        if (!std::isfinite(x)) return {x - x, 0};  // NaN, as the C library gives
        // Past any int: the quarter in floating point.
        quarter = static_cast<int>(fn - 4.0 * std::floor(fn * 0.25));
    }
    return {x - fn * kHalfPi1 - fn * kHalfPi1Tail, quarter};
}
[[gnu::always_inline]] inline double SinKernel(double x) {
    constexpr double s1 = -0.166666666416265235595, s2 = 0.0083333293858894631756,
                     s3 = -0.000198393348360966317347, s4 = 0.0000027183114939898219064;
    const double z = x * x, w = z * z, r = s3 + z * s4, s = z * x;
    return (x + s * (s1 + z * s2)) + s * w * r;
}
[[gnu::always_inline]] inline double CosKernel(double x) {
    constexpr double c0 = -0.499999997251031003120, c1 = 0.0416666233237390631894,
                     c2 = -0.00138867637746099294692, c3 = 0.0000243904487962774090654;
    const double z = x * x, w = z * z, r = c2 + z * c3;
    return ((1.0 + z * c0) + w * c1) + (w * z) * r;
}
[[gnu::always_inline]] inline double TanKernel(double x) {
    constexpr double t[] = {0.333331395030791399758,  0.133392002712976742718,   0.0533812378445670393523,
                            0.0245283181166547278873, 0.00297435743359967304927, 0.00946564784943673166728};
    const double z = x * x, w = z * z, s = z * x;
    const double r = t[4] + z * t[5], u = t[2] + z * t[3];
    return (x + s * (t[0] + z * t[1])) + (s * w) * (u + w * r);
}
}  // namespace detail

inline float Sin(float x) {
    if (std::fabs(x) < 0x1p-12f) return x;  // exact there, and keeps -0's sign
    const auto [y, q] = detail::Reduce(x);
    const double v = q & 1 ? detail::CosKernel(y) : detail::SinKernel(y);
    return static_cast<float>(q & 2 ? -v : v);
}
inline float Cos(float x) {
    const auto [y, q] = detail::Reduce(x);
    const double v = q & 1 ? detail::SinKernel(y) : detail::CosKernel(y);
    return static_cast<float>(q == 1 || q == 2 ? -v : v);
}
inline float Tan(float x) {
    if (std::fabs(x) < 0x1p-12f) return x;
    const auto [y, q] = detail::Reduce(x);
    const double t = detail::TanKernel(y);
    return static_cast<float>(q & 1 ? -1.0 / t : t);
}

}  // namespace sw::trig
