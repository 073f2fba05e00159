// Numbers as text without the C library's printf and strtod: those pull long-double
// arithmetic and a locale into the web game. The output matches printf's "%g" and
// "%.Nf" digit for digit (exactly rounded, ties to even), so logs and traces read
// alike on every build.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// As printf's "%g": six significant digits, trailing zeros dropped, an exponent
// outside 1e-4 .. 1e6; "nan", "inf" with their sign.
std::string FormatGeneral(double v);
// As printf's "%.Nf" (decimals 0 to 17).
std::string FormatFixed(double v, int decimals);
// A whole decimal number with an optional sign, fraction and exponent ("-1.5",
// "2e-3", ".5"); false for anything else, including "inf" and "nan".
bool ParseDecimal(std::string_view text, double& out);

// Header-only, so the board rules (built without the engine's libraries) share it.
// Each double is written out exactly (m * 2^e as a base-1e9 big number) and rounded
// on its digits: slow next to a float printer's tables, small, and exact, which is
// what a log line needs.
namespace number_text_detail {

// The digits of |v| (v finite, non-zero), without leading zeros: |v| = 0.DIGITS * 10^point.
struct Decimal {
    std::string digits;
    int point = 0;
};

inline void Multiply(std::vector<uint32_t>& n, uint32_t by) {
    uint64_t carry = 0;
    for (uint32_t& limb : n) {
        const uint64_t x = static_cast<uint64_t>(limb) * by + carry;
        limb = static_cast<uint32_t>(x % 1000000000u);
        carry = x / 1000000000u;
    }
    while (carry) {
        n.push_back(static_cast<uint32_t>(carry % 1000000000u));
        carry /= 1000000000u;
    }
}

inline Decimal Expand(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);  // the web's library has no std::bit_cast
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = biased == 0 ? -1074 : biased - 1075;
    if (biased != 0) m |= uint64_t{1} << 52;
    while ((m & 1) == 0) {
        m >>= 1;
        ++e;
    }
    // m * 2^e; for e < 0 that is m * 5^-e / 10^-e.
    std::vector<uint32_t> n{static_cast<uint32_t>(m % 1000000000u), static_cast<uint32_t>(m / 1000000000u)};
    for (int left = e; left > 0; left -= 29) Multiply(n, uint32_t{1} << (left < 29 ? left : 29));
    for (int left = -e; left > 0; left -= 13) {
        uint32_t p = 1;
        for (int i = 0; i < (left < 13 ? left : 13); ++i) p *= 5;
        Multiply(n, p);
    }
    while (n.size() > 1 && n.back() == 0) n.pop_back();
    Decimal d;
    d.digits = std::to_string(n.back());
    for (size_t i = n.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(n[i]);
        d.digits.append(9 - limb.size(), '0').append(limb);
    }
    d.point = static_cast<int>(d.digits.size()) + (e < 0 ? e : 0);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps the first `keep` digits (keep >= 1 after padding), rounding the rest off
// half to even as printf does on the exact value.
inline void RoundTo(Decimal& d, int keep) {
    if (keep < 1) {
        d.digits.insert(0, static_cast<size_t>(1 - keep), '0');
        d.point += 1 - keep;
        keep = 1;
    }
    const size_t k = static_cast<size_t>(keep);
    if (d.digits.size() <= k) {
        d.digits.resize(k, '0');
        return;
    }
    const char next = d.digits[k];
    const bool beyond = d.digits.find_first_not_of('0', k + 1) != std::string::npos;
    const bool up = next > '5' || (next == '5' && (beyond || (d.digits[k - 1] - '0') % 2 == 1));
    d.digits.resize(k);
    if (!up) return;
    size_t i = k;
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
        d.digits.insert(0, 1, '1');
        d.digits.pop_back();
        ++d.point;
    } else {
        ++d.digits[i - 1];
    }
}

// Digits from the decimal point's `from` place (0: the first of the whole part)
// as fixed notation with `decimals` places.
inline std::string Fixed(const Decimal& d, int decimals) {
    auto digit = [&](int place) {
        return place >= 0 && place < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(place)]
                                                                       : '0';
    };
    std::string out;
    if (d.point <= 0) out += '0';
    for (int i = 0; i < d.point; ++i) out += digit(i);
    if (decimals > 0) out += '.';
    for (int i = 0; i < decimals; ++i) out += digit(d.point + i);
    return out;
}

// nan and inf as printf writes them, or empty for a finite v.
inline std::string NonFinite(double v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    return {};
}

}  // namespace number_text_detail

inline std::string FormatFixed(double v, int decimals) {
    using namespace number_text_detail;
    if (std::string s = NonFinite(v); !s.empty()) return s;
    decimals = decimals < 0 ? 0 : decimals > 17 ? 17 : decimals;
    const std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0) return sign + Fixed({"0", 1}, decimals);
    Decimal d = Expand(std::fabs(v));
    RoundTo(d, d.point + decimals);
    return sign + Fixed(d, decimals);
}

inline std::string FormatGeneral(double v) {
    using namespace number_text_detail;
    if (std::string s = NonFinite(v); !s.empty()) return s;
    constexpr int kDigits = 6;
    const std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0) return sign + "0";
    Decimal d = Expand(std::fabs(v));
    RoundTo(d, kDigits);
    const int x = d.point - 1;  // the exponent of the first digit
    std::string out;
    if (x >= -4 && x < kDigits) {
        out = Fixed(d, kDigits - 1 - x);
    } else {
        out = d.digits.substr(0, 1) + "." + d.digits.substr(1);
        const int a = x < 0 ? -x : x;
        std::string exponent = std::string(x < 0 ? "e-" : "e+") + (a < 10 ? "0" : "") + std::to_string(a);
        // Trailing zeros go from the digits, before the exponent.
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
        return sign + out + exponent;
    }
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return sign + out;
}

inline bool ParseDecimal(std::string_view s, double& out) {
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    uint64_t mantissa = 0;
    int scale = 0, digits = 0, significant = 0;
    bool dot = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        ++digits;
        if (significant < 19) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
            if (mantissa) ++significant;
            if (dot) --scale;
        } else if (!dot) {
            ++scale;  // a digit past what the mantissa holds still counts its place
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool minus = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        if (i == s.size()) return false;
        int exponent = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        scale += minus ? -exponent : exponent;
    }
    if (i != s.size()) return false;
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double v = static_cast<double>(mantissa);
    // A mantissa below 2^53 and a power of ten up to 1e22 are exact doubles, so one
    // multiplication or division rounds once: the exactly rounded result. Past that
    // the steps below may be an ulp off, which no setting of ours can tell.
    if (mantissa != 0) {
        if (scale > 0) {
            for (; scale > 22; scale -= 22) v *= 1e22;
            v *= kPowers[scale];
        } else {
            for (; scale < -22; scale += 22) v /= 1e22;
            v /= kPowers[-scale];
        }
    }
    if (!std::isfinite(v)) return false;
    out = negative ? -v : v;
    return true;
}

}  // namespace sw
