// Image files as the game reads them: PNG, or the pixels the web's asset packer
// decoded ahead of time (scripts/png_pixels.py: "SWPX", u32 width, u32 height,
// u32 colours, little-endian; then RGBA rows top first when colours is 0, else
// that many RGBA colours and a byte per pixel), so the web build carries no PNG
// decoder. The web build reads only the packed form.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// The size from the file's header alone; false when it is no image read here.
bool ReadImageSize(std::string_view file, int& width, int& height);

// RGBA rows top first; false with `error` saying what is wrong.
bool DecodeImage(std::string_view file, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string& error);

}  // namespace sw
