// A scratch asset root for the fuzz targets: the shipped folders linked in, so
// references to real templates and sprites resolve, and one file written per
// input under Fuzz/.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace sw::fuzz {

inline const std::string& ScratchRoot() {
    static const std::string root = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / ("stackway_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(dir / "Fuzz");
        for (const auto& e : fs::directory_iterator(STACKWAY_ASSETS_DIR)) {
            std::error_code ec;
            if (e.is_directory())
                fs::create_directory_symlink(e.path(), dir / e.path().filename(), ec);
            else
                fs::create_symlink(e.path(), dir / e.path().filename(), ec);
        }
        Log::SetStderr(false);  // every bad input logs; the fuzzer's output is what counts
        return dir.string();
    }();
    return root;
}

// Writes the input as "Fuzz/Input.<ext>" and returns its asset path, with the cache cleared.
inline std::string WriteInput(const uint8_t* data, size_t size, const char* ext = ".json") {
    const std::string& root = ScratchRoot();
    if (Resources::Root() != root) Resources::SetRoot(root);
    std::ofstream(root + "/Fuzz/Input" + ext, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Resources::ClearCache();
    return "Fuzz/Input";
}

}  // namespace sw::fuzz
