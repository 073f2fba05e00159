// xoshiro256** seeded through splitmix64: the same sequence on every standard
// library and on the web, unlike the std distributions.
#include "engine/core/random.h"

#include "engine/core/services.h"

namespace sw {

namespace {
struct Generator {
    uint64_t state[4] = {};
    bool seeded = false;
};
Generator& G() {
    return Services::Current().Get<Generator>();
}

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

uint64_t Next() {
    if (!G().seeded) Random::InitState(0);
    uint64_t(&state)[4] = G().state;
    uint64_t result = Rotl(state[1] * 5, 7) * 9;
    uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = Rotl(state[3], 45);
    return result;
}
}  // namespace

void Random::InitState(uint64_t seed) {
    uint64_t x = seed;
    for (auto& s : G().state) s = SplitMix(x);
    G().seeded = true;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = Next();
    while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::Value() {
    // 24 bits over 2^24 - 1 so that both 0 and 1 are reachable.
    return static_cast<float>(Next() >> 40) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    float v = minInclusive + (maxInclusive - minInclusive) * Value();
    // Rounding must not step past the upper bound.
    if (minInclusive <= maxInclusive) return v > maxInclusive ? maxInclusive : v;
    return v < maxInclusive ? maxInclusive : v;
}

}  // namespace sw
