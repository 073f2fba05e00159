// Image files as the game reads them, PNG or packed by the web's packer: the
// header for a sprite's size, then the whole image as the renderer decodes it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/image_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    int w = 0, h = 0;
    if (!sw::ReadImageSize(file, w, h)) return 0;
    // The renderer's textures are far smaller; a huge header would only measure the allocator.
    if (static_cast<int64_t>(w) * h > (1 << 22)) return 0;
    std::vector<uint8_t> rgba;
    std::string error;
    sw::DecodeImage(file, rgba, w, h, error);
    return 0;
}
