// Image headers through stb_image (only the header is read).
#include "engine/ui/image_size.h"

#include <map>

#include "engine/resources/resources.h"

// g++ 12 reports stb's PNG reader and a string copy inlined into it falsely in optimised builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wrestrict"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#include "stb_image.h"

namespace sw {

ImageSize ImageSizeOf(const std::string& path) {
    // Read once: the size never changes while the game runs.
    static std::map<std::string, ImageSize> known;
    auto it = known.find(path);
    if (it != known.end()) return it->second;
    ImageSize size;
    int n = 0;
    if (!stbi_info(Resources::FilePath(path, "").c_str(), &size.width, &size.height, &n)) size = {};
    known[path] = size;
    return size;
}

}  // namespace sw

#pragma GCC diagnostic pop
