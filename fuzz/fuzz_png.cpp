// PNG files as the game reads them: the header for a sprite's size, then the
// whole image as the renderer decodes it.
#include <cstdint>

#include "engine/ui/image_size.h"
#include "fuzz/fuzz_assets.h"
#include "stb_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int n = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, n, &w, &h, &channels)) return 0;
    // The renderer's textures are far smaller; a huge header would only measure the allocator.
    if (static_cast<int64_t>(w) * h > (1 << 22)) return 0;
    if (unsigned char* px = stbi_load_from_memory(data, n, &w, &h, &channels, 4)) stbi_image_free(px);
    return 0;
}
