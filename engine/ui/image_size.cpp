// Image sizes from their headers.
#include "engine/ui/image_size.h"

#include <map>

#include "engine/core/services.h"
#include "engine/io/read_file.h"
#include "engine/resources/resources.h"
#include "engine/ui/image_pixels.h"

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
    std::string file;
    if (!ReadFile(Resources::FilePath(path, ""), file) || !ReadImageSize(file, size.width, size.height))
        size = {};
    known[path] = size;
    return size;
}

}  // namespace sw
