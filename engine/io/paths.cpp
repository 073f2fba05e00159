// Relative path check.
#include "engine/io/paths.h"

#include <filesystem>

namespace sw {

bool StaysUnderRoot(const std::string& relativePath) {
    const std::filesystem::path p(relativePath);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace sw
