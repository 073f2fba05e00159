// The one random generator of the game; seedable so runs can be replayed.
#pragma once
#include <cstdint>

namespace sw {

class Random {
public:
    static void InitState(uint64_t seed);
    // Lower bound inclusive, upper bound exclusive; returns minInclusive when max <= min.
    static int Range(int minInclusive, int maxExclusive);
    // Both bounds inclusive.
    static float Range(float minInclusive, float maxInclusive);
    static float Value();  // [0, 1]
};

}  // namespace sw
