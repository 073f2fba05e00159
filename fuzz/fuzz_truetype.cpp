// TrueType files: the metrics the game lays text out with, or an error.
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/ui/font_face.h"
#include "fuzz/fuzz_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = sw::fuzz::ScratchRoot() + "/Fuzz/Input.ttf";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string error;
    sw::FontFace::LoadTrueType(file, error);
    return 0;
}
