// Numbers packed into one 32-bit float, for data that travels in a float slot
// (a vertex attribute, a material value, a float preference). Every packing is
// lossless: a float unpacks to exactly what was packed. A value that cannot be
// packed without loss is refused (nullopt, with a warning naming the value and
// the range); a colour channel outside 0..1 is clamped and reported.
//
// Integers travel as themselves: a float holds every whole number up to 2^24.
// A colour's four bytes travel as the float's bits, so it survives any copy,
// text round trip or widening to double, but not arithmetic. The 1/256 of
// colours whose bits would read as NaN or infinity (which no float slot keeps
// exactly) are refused: alpha 109 or 237 with blue 128 or more. The alpha byte
// is offset so that the alphas colours really use (0, 128, 255 and the like)
// are never among them.
#pragma once
#include <cstdint>
#include <optional>

#include "engine/core/math.h"

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr bool operator==(const Color32&) const = default;
};

namespace Packer {

constexpr int64_t kMaxInt24 = (1 << 24) - 1;  // 16777215
constexpr int64_t kMax12 = (1 << 12) - 1;     // 4095

// 0..kMaxInt24 to and from one float.
std::optional<float> PackInt24(int64_t value);
std::optional<int64_t> UnpackInt24(float packed);

// Two values 0..kMax12 to and from one float (first in the high 12 bits).
std::optional<float> Pack12(int64_t first, int64_t second);
struct Pair12 {
    int first = 0, second = 0;
    constexpr bool operator==(const Pair12&) const = default;
};
std::optional<Pair12> Unpack12(float packed);

// A colour's four bytes to and from one float.
std::optional<float> PackColor(Color32 c);
std::optional<Color32> UnpackColor(float packed);
// A 0..1 colour as bytes (each channel rounded to the nearest of 256 steps);
// NaN channels are refused, channels outside 0..1 clamped with a warning.
std::optional<float> PackColor(sw::Color c);
sw::Color ToColor(Color32 c);

}  // namespace Packer
