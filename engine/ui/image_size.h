// Pixel size of an image file under the asset root, read from its header once
// and remembered: nine-slice borders are given in image pixels.
#pragma once
#include <string>

namespace sw {

struct ImageSize {
    int width = 0, height = 0;  // 0 when the file is missing or unreadable
};

// `path` as the draw data names textures ("Sprites/Coin.png").
ImageSize ImageSizeOf(const std::string& path);

}  // namespace sw
