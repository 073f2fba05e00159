// Doubles to and from decimal text, exactly, without the C library's
// conversions (whose long-double code the web build would carry).
//
// Reading: a mantissa of up to 2^53 with a power of ten up to 22 is one
// correctly rounded multiply or divide; anything else starts from a close
// guess and steps it by one unit in the last place until an exact big-integer
// comparison against the halfway points says it is the nearest.
// Writing: the free-format shortest digits (the classic big-integer digit
// generation), laid out as integers-with-".0", plain decimals or d.ddde+XX.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/io/json.h"

namespace sw {
namespace {

// An unsigned big integer, little-endian 32-bit limbs. Sized for the largest
// comparison the reader makes: 800 digits against 2^1075 and 10^1125.
struct Big {
    static constexpr int kCap = 160;
    int n = 0;
    uint32_t d[kCap];

    explicit Big(uint64_t v = 0) {
        while (v) {
            d[n++] = static_cast<uint32_t>(v);
            v >>= 32;
        }
    }
    void MulSmall(uint32_t m) {
        uint64_t carry = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t t = static_cast<uint64_t>(d[i]) * m + carry;
            d[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry && n < kCap) d[n++] = static_cast<uint32_t>(carry);
    }
    void AddSmall(uint32_t a) {
        uint64_t carry = a;
        for (int i = 0; i < n && carry; ++i) {
            const uint64_t t = static_cast<uint64_t>(d[i]) + carry;
            d[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry && n < kCap) d[n++] = static_cast<uint32_t>(carry);
    }
    void MulPow10(int k) {
        for (; k >= 9; k -= 9) MulSmall(1000000000u);
        static const uint32_t kSmall[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        if (k > 0) MulSmall(kSmall[k]);
    }
    void Shl(int bits) {
        if (n == 0 || bits <= 0) return;
        const int limbs = bits / 32, b = bits % 32;
        if (n + limbs + 1 > kCap) return;  // cannot happen for the sizes used
        if (b) {
            d[n] = 0;
            for (int i = n; i > 0; --i) d[i] = (d[i] << b) | (d[i - 1] >> (32 - b));
            d[0] <<= b;
            ++n;
        }
        std::memmove(d + limbs, d, sizeof(uint32_t) * static_cast<size_t>(n));
        std::memset(d, 0, sizeof(uint32_t) * static_cast<size_t>(limbs));
        n += limbs;
        while (n && !d[n - 1]) --n;
    }
    // this -= o, for o <= this.
    void Sub(const Big& o) {
        int64_t borrow = 0;
        for (int i = 0; i < n; ++i) {
            int64_t t = static_cast<int64_t>(d[i]) - (i < o.n ? o.d[i] : 0) - borrow;
            borrow = t < 0;
            d[i] = static_cast<uint32_t>(t + (borrow << 32));
        }
        while (n && !d[n - 1]) --n;
    }
    static Big Sum(const Big& a, const Big& b) {
        Big s;
        uint64_t carry = 0;
        const int m = a.n > b.n ? a.n : b.n;
        for (int i = 0; i < m; ++i) {
            const uint64_t t = static_cast<uint64_t>(i < a.n ? a.d[i] : 0) + (i < b.n ? b.d[i] : 0) + carry;
            s.d[i] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        s.n = m;
        if (carry) s.d[s.n++] = static_cast<uint32_t>(carry);
        return s;
    }
    friend int Compare(const Big& a, const Big& b) {
        if (a.n != b.n) return a.n < b.n ? -1 : 1;
        for (int i = a.n - 1; i >= 0; --i)
            if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
        return 0;
    }
};

constexpr uint64_t kHidden = uint64_t{1} << 52;

struct Decomposed {
    uint64_t m;    // the integer mantissa, hidden bit included
    int k;         // v = m * 2^k
    bool unequal;  // the gap below is half the gap above (a power of two above the subnormals)
};

Decomposed Decompose(double v) {
    uint64_t bits;  // std::bit_cast is missing from the web toolchain's library
    std::memcpy(&bits, &v, sizeof bits);
    const int be = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & (kHidden - 1);
    if (be == 0) return {frac, -1074, false};
    return {frac | kHidden, be - 1075, frac == 0 && be > 1};
}

// ---- Writing ----

// The shortest digits d1d2...dn with v ~ 0.d1d2...dn * 10^k; of two shortest, the nearer.
int ShortestDigits(double v, char* digits, int& k) {
    const Decomposed dv = Decompose(v);
    const bool even = (dv.m & 1) == 0;  // round-half-even readers accept the bounds themselves
    Big r(dv.m), s(1), mp(1), mm(1);
    if (dv.k >= 0) {
        r.Shl(dv.k + (dv.unequal ? 2 : 1));
        s = Big(dv.unequal ? 4 : 2);
        mp.Shl(dv.k + (dv.unequal ? 1 : 0));
        mm.Shl(dv.k);
    } else {
        r.Shl(dv.unequal ? 2 : 1);
        s.Shl(-dv.k + (dv.unequal ? 2 : 1));
        if (dv.unequal) mp = Big(2);
    }
    k = static_cast<int>(std::ceil(std::log10(v)));
    if (k >= 0) {
        s.MulPow10(k);
    } else {
        r.MulPow10(-k);
        mp.MulPow10(-k);
        mm.MulPow10(-k);
    }
    // The estimate may be one off either way: the high bound must lie in [10^(k-1), 10^k).
    for (;;) {
        const int c = Compare(Big::Sum(r, mp), s);
        if (even ? c >= 0 : c > 0) {
            s.MulSmall(10);
            ++k;
            continue;
        }
        Big high = Big::Sum(r, mp);
        high.MulSmall(10);
        const int c10 = Compare(high, s);
        if (even ? c10 < 0 : c10 <= 0) {
            r.MulSmall(10);
            mp.MulSmall(10);
            mm.MulSmall(10);
            --k;
            continue;
        }
        break;
    }
    int n = 0;
    for (;;) {
        r.MulSmall(10);
        mp.MulSmall(10);
        mm.MulSmall(10);
        int digit = 0;
        while (Compare(r, s) >= 0) {
            r.Sub(s);
            ++digit;
        }
        const int lowCmp = Compare(r, mm);
        const int highCmp = Compare(Big::Sum(r, mp), s);
        const bool low = even ? lowCmp <= 0 : lowCmp < 0;
        const bool high = even ? highCmp >= 0 : highCmp > 0;
        if (!low && !high) {
            digits[n++] = static_cast<char>('0' + digit);
            continue;
        }
        if (low && high) {
            Big twice = r;
            twice.Shl(1);
            const int c = Compare(twice, s);
            if (c >= 0) ++digit;  // an exact tie rounds up, as the files have always been written
        } else if (high) {
            ++digit;
        }
        digits[n++] = static_cast<char>('0' + digit);
        return n;
    }
}

char* AppendExponent(char* p, int e) {
    *p++ = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e >= 100) {
        *p++ = static_cast<char>('0' + e / 100);
        e %= 100;
    }
    *p++ = static_cast<char>('0' + e / 10);
    *p++ = static_cast<char>('0' + e % 10);
    return p;
}

}  // namespace

char* FormatJsonDouble(double v, char* out) {
    if (std::signbit(v)) {
        *out++ = '-';
        v = -v;
    }
    if (v == 0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    char digits[20];
    int point = 0;
    const int len = ShortestDigits(v, digits, point);  // v = 0.digits * 10^point
    // Plain notation for 1e-5 < v < 1e15, as the files have always been written.
    constexpr int kMinExp = -4, kMaxExp = 15;
    char* p = out;
    if (len <= point && point <= kMaxExp) {
        std::memcpy(p, digits, static_cast<size_t>(len));
        p += len;
        std::memset(p, '0', static_cast<size_t>(point - len));
        p += point - len;
        std::memcpy(p, ".0", 2);
        return p + 2;
    }
    if (0 < point && point <= kMaxExp) {
        std::memcpy(p, digits, static_cast<size_t>(point));
        p += point;
        *p++ = '.';
        std::memcpy(p, digits + point, static_cast<size_t>(len - point));
        return p + (len - point);
    }
    if (kMinExp < point && point <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<size_t>(-point));
        p += -point;
        std::memcpy(p, digits, static_cast<size_t>(len));
        return p + len;
    }
    *p++ = digits[0];
    if (len > 1) {
        *p++ = '.';
        std::memcpy(p, digits + 1, static_cast<size_t>(len - 1));
        p += len - 1;
    }
    *p++ = 'e';
    return AppendExponent(p, point - 1);
}

// ---- Reading ----

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Digits kept exactly; a longer tail only matters as "something more", kept as a final 1.
constexpr int kMaxDigits = 800;

// Compares digits * 10^e with m * 2^k.
int CompareExact(const Big& digits, int e, uint64_t m, int k) {
    Big a = digits, b(m);
    if (e >= 0)
        a.MulPow10(e);
    else
        b.MulPow10(-e);
    if (k >= 0)
        b.Shl(k);
    else
        a.Shl(-k);
    return Compare(a, b);
}

double Scale(double v, int e) {
    for (; e > 22; e -= 22) v *= 1e22;
    for (; e < -22; e += 22) v /= 1e22;
    return e >= 0 ? v * kPow10[e] : v / kPow10[-e];
}

}  // namespace

double ParseJsonDouble(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    // Significant digits, without leading zeros, and where the decimal point falls.
    char digits[kMaxDigits + 1];
    int n = 0, pointShift = 0;  // value = 0.digits... adjusted: digits * 10^(exp10)
    bool more = false, seenPoint = false;
    int exp10 = 0;
    for (; p != end && ((*p >= '0' && *p <= '9') || *p == '.'); ++p) {
        if (*p == '.') {
            seenPoint = true;
            continue;
        }
        if (n == 0 && *p == '0') {
            if (seenPoint) --pointShift;
            continue;
        }
        if (n < kMaxDigits) {
            digits[n++] = *p;
            if (seenPoint) --pointShift;
        } else {
            more |= *p != '0';
            if (!seenPoint) ++pointShift;
        }
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool neg = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        int e = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            if (e < 100000) e = e * 10 + (*p - '0');
        exp10 = neg ? -e : e;
    }
    const double sign = negative ? -1.0 : 1.0;
    if (n == 0) return sign * 0.0;
    if (more) digits[n++] = '1', --pointShift;
    const int e = exp10 + pointShift;  // value = digits * 10^e
    if (n + e > 310) return sign * std::numeric_limits<double>::infinity();
    if (n + e < -330) return sign * 0.0;

    uint64_t w = 0;
    const int lead = n < 19 ? n : 19;
    for (int i = 0; i < lead; ++i) w = w * 10 + static_cast<uint64_t>(digits[i] - '0');
    if (n == lead && w <= (uint64_t{1} << 53) && e >= -22 && e <= 22)
        return sign * (e >= 0 ? static_cast<double>(w) * kPow10[e] : static_cast<double>(w) / kPow10[-e]);

    Big big;
    for (int i = 0; i < n; ++i) {
        big.MulSmall(10);
        big.AddSmall(static_cast<uint32_t>(digits[i] - '0'));
    }
    double z = Scale(static_cast<double>(w), e + (n - lead));
    if (std::isinf(z)) z = std::numeric_limits<double>::max();
    if (z == 0) z = std::numeric_limits<double>::denorm_min();
    // Each step moves one unit; the guess is a few units off at worst.
    for (int step = 0; step < 4096; ++step) {
        const Decomposed d = Decompose(z);
        const int above = CompareExact(big, e, 2 * d.m + 1, d.k - 1);
        if (above > 0 || (above == 0 && (d.m & 1))) {
            if (z == std::numeric_limits<double>::max())
                return sign * std::numeric_limits<double>::infinity();
            z = std::nextafter(z, std::numeric_limits<double>::infinity());
            continue;
        }
        const int below = d.unequal ? CompareExact(big, e, 4 * d.m - 1, d.k - 2)
                                    : CompareExact(big, e, 2 * d.m - 1, d.k - 1);
        if (below < 0 || (below == 0 && (d.m & 1))) {
            z = std::nextafter(z, 0.0);
            if (z == 0) return sign * 0.0;
            continue;
        }
        break;
    }
    return sign * z;
}

}  // namespace sw
