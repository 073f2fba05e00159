// The window's icons as PNG files built into the executable (48 and 256 pixels).
#pragma once
#include <cstddef>

namespace sw {

struct PngBytes {
    const unsigned char* data;
    size_t size;
};

extern const PngBytes kWindowIcons[2];

}  // namespace sw
