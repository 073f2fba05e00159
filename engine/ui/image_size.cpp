// Image headers through stb_image (only the header is read).
#include "engine/ui/image_size.h"

#include <map>

#include "engine/core/services.h"
#include "engine/io/read_file.h"
#include "engine/resources/resources.h"
#include "stb_image.h"

namespace sw {

namespace {
struct KnownSizes {
    std::map<std::string, ImageSize> sizes;
};
}  // namespace

ImageSize ImageSizeOf(const std::string& path) {
    // Read once: the size never changes while the game runs.
    auto& known = Services::Current().Get<KnownSizes>().sizes;
    auto it = known.find(path);
    if (it != known.end()) return it->second;
    ImageSize size;
    int n = 0;
    std::string png;
    if (!ReadFile(Resources::FilePath(path, ""), png) ||
        !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                               &size.width, &size.height, &n))
        size = {};
    known[path] = size;
    return size;
}

}  // namespace sw
