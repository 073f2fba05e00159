// The renderer's maths: the engine's matrix (column-major, like GL) and colour
// blending, so that drawing needs nothing from the engine but its plain value types.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/math.h"

namespace sw::gl {

// The engine's matrix under the renderer's short name: one type for both.
using M4 = Mat4;

inline Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace sw::gl
