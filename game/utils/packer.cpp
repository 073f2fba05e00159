// Packing by exact integer arithmetic (integers) and by bit copy (colours).
#include "game/utils/packer.h"

#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace Packer {

namespace {
// Flips alpha bits so the refused alphas are 109 and 237, not 127 and 255.
constexpr uint32_t kAlphaOffset = 0x12u << 24;
// The eight exponent bits of an IEEE single. All ones means infinity or NaN, whatever the other
// bits are.
constexpr uint32_t kExponentMask = 0x7F800000u;

// A float that holds a whole number 0..max, or nothing.
std::optional<int64_t> WholeNumber(float packed, int64_t max, const char* op) {
    // The finite test is needed because NaN makes every comparison with the range false. The floor
    // test refuses fractions: 5.5 has floor 5. Both limits in use fit a float exactly, so the cast
    // of max does not round.
    if (!std::isfinite(packed) || packed < 0 || packed > static_cast<float>(max) ||
        std::floor(packed) != packed) {
        sw::Log::Warning("[Packer] {0}: {1} is not a packed value (a whole number 0..{2})", op, packed, max);
        return std::nullopt;
    }
    return static_cast<int64_t>(packed);
}

// Rounds to the nearest byte: 0.5 gives 127.5, which lround takes to 128. `clamped` is set but not
// cleared, so one flag can gather four channels. The channel must not be NaN, which would pass
// both range tests.
uint8_t ToByte(float channel, bool& clamped) {
    if (channel < 0 || channel > 1) clamped = true;
    float c = channel < 0 ? 0 : channel > 1 ? 1 : channel;
    return static_cast<uint8_t>(std::lround(c * 255.0f));
}
}  // namespace

std::optional<float> PackInt24(int64_t value) {
    if (value < 0 || value > kMaxInt24) {
        sw::Log::Warning("[Packer] PackInt24: {0} is outside 0..{1}; refused", value, kMaxInt24);
        return std::nullopt;
    }
    // Exact, since a float has 24 significant bits. Past 2^24 whole numbers start to merge:
    // 16777217 would become 16777216.
    return static_cast<float>(value);
}

std::optional<int64_t> UnpackInt24(float packed) {
    return WholeNumber(packed, kMaxInt24, "UnpackInt24");
}

std::optional<float> Pack12(int64_t first, int64_t second) {
    if (first < 0 || first > kMax12 || second < 0 || second > kMax12) {
        sw::Log::Warning("[Packer] Pack12: ({0}, {1}) is outside 0..{2}; refused", first, second, kMax12);
        return std::nullopt;
    }
    // (5, 7) gives 5 * 4096 + 7 = 20487, and (4095, 4095) gives exactly kMaxInt24. The range check
    // above matters here: a second value over 4095 would spill into the bits of the first.
    return static_cast<float>((first << 12) | second);
}

std::optional<Pair12> Unpack12(float packed) {
    auto v = WholeNumber(packed, kMaxInt24, "Unpack12");
    if (!v) return std::nullopt;
    // Undoes Pack12: 20487 >> 12 is 5 and 20487 & 4095 is 7.
    return Pair12{static_cast<int>(*v >> 12), static_cast<int>(*v & kMax12)};
}

std::optional<float> PackColor(Color32 c) {
    uint32_t bits = (uint32_t{c.a} << 24 | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | c.r) ^ kAlphaOffset;
    // Tested after the offset, on the bits the float will really have. Alpha 109 becomes 0x7F, and
    // blue 128 supplies the last exponent bit, so that pair is refused while blue 127 passes.
    if ((bits & kExponentMask) == kExponentMask) {
        sw::Log::Warning(
            "[Packer] PackColor: ({0}, {1}, {2}, {3}) has no float that keeps it exactly; refused", int{c.r},
            int{c.g}, int{c.b}, int{c.a});
        return std::nullopt;
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);  // the web toolchain's library has no std::bit_cast
    return f;
}

std::optional<Color32> UnpackColor(float packed) {
    uint32_t bits;
    std::memcpy(&bits, &packed, sizeof bits);
    if ((bits & kExponentMask) == kExponentMask) {
        sw::Log::Warning("[Packer] UnpackColor: {0} is not a packed colour", packed);
        return std::nullopt;
    }
    // The same XOR undoes itself: opaque alpha 255 was stored as 0xED and comes back as 0xFF.
    bits ^= kAlphaOffset;
    return Color32{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                   static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

std::optional<float> PackColor(sw::Color c) {
    if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b) || std::isnan(c.a)) {
        sw::Log::Warning("[Packer] PackColor: a channel is NaN; refused");
        return std::nullopt;
    }
    bool clamped = false;
    Color32 bytes{ToByte(c.r, clamped), ToByte(c.g, clamped), ToByte(c.b, clamped), ToByte(c.a, clamped)};
    if (clamped)
        sw::Log::Warning("[Packer] PackColor: ({0}, {1}, {2}, {3}) clamped to 0..1", c.r, c.g, c.b, c.a);
    // The byte overload can still refuse, so a colour within 0..1 may give nullopt if its alpha
    // rounds to 109 or 237 with blue at 128 or more.
    return PackColor(bytes);
}

sw::Color ToColor(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace Packer
