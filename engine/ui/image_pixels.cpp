/*
 * Turns the bytes of an image file into a size or into RGBA pixels. A file starting with the
 * packed tag is read here directly, either as plain pixels or as a colour table with one index
 * byte per pixel. Anything else goes to stb_image as a PNG, except in Emscripten builds, which
 * refuse it. Decoding checks the stated sizes against the file's real length before it reads
 * pixels.
 */
#include "engine/ui/image_pixels.h"

#include <cstring>

#ifndef __EMSCRIPTEN__
#include "stb_image.h"
#endif

namespace sw {

namespace {
// Four bytes of tag, then width, height and colour count at offsets 4, 8 and 12.
constexpr size_t kHeader = 16;
constexpr uint32_t kMaxSide = 4096;  // as the packer refuses past it

// Little-endian, put together byte by byte so that alignment and the host's byte order do not
// matter. The uint8_t casts stop a signed char from spreading its sign into the higher bytes. The
// caller ensures that `at + 3` is inside the view.
uint32_t U32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

bool IsPacked(std::string_view file) {
    // The length test comes first and also covers PackedSize, which reads the header without
    // checking again.
    return file.size() >= kHeader && file.substr(0, 4) == "SWPX";
}

// The packed form's size and colour count, checked against its length so a cut
// file is no image.
bool PackedSize(std::string_view file, int& width, int& height, uint32_t& colours, std::string& error) {
    const uint32_t w = U32(file, 4), h = U32(file, 8);
    colours = U32(file, 12);
    const std::string what = "packed image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels";
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
        error = what;
        return false;
    }
    if (colours > 256) {
        error = what + " names " + std::to_string(colours) + " colours";
        return false;
    }
    // A 10x10 image with 3 colours needs 3 * 4 + 100 = 112 bytes; with a count of 0 it holds plain
    // RGBA, 400 bytes. The side limit above keeps these products small enough for a 32-bit size_t.
    const size_t body = colours ? colours * 4 + size_t(w) * h : size_t(w) * h * 4;
    if (file.size() - kHeader != body) {
        error =
            what + " holds " + std::to_string(file.size() - kHeader) + " bytes, not " + std::to_string(body);
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

#ifndef __EMSCRIPTEN__
uint32_t U32BigEndian(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// The decoder sizes its buffers from the header and from each chunk's stated
// length before reading it, so a small file could make it ask for gigabytes:
// such a file is refused here first.
bool PngFits(std::string_view file, std::string& error) {
    constexpr size_t kSignature = 8;
    if (file.size() < kSignature + 8 + 13) return true;  // too short to matter: the decoder refuses it
    // The first chunk's data follows the 8-byte signature, a 4-byte length and a 4-byte type,
    // which puts width at 16 and height at 20.
    const uint32_t w = U32BigEndian(file, 16), h = U32BigEndian(file, 20);
    if (w > kMaxSide || h > kMaxSide) {
        error = "PNG of " + std::to_string(w) + "x" + std::to_string(h) + " pixels, past " +
                std::to_string(kMaxSide) + " a side";
        return false;
    }
    for (size_t at = kSignature; at + 8 <= file.size();) {
        // 64 bits wide, so that adding 12 to a length near 2^32 cannot wrap round and pass the
        // test.
        const uint64_t length = U32BigEndian(file, at);
        if (at + 12 + length > file.size()) {
            error = "PNG chunk \"" + std::string(file.substr(at + 4, 4)) + "\" at byte " +
                    std::to_string(at) + " claims " + std::to_string(length) +
                    " bytes, more than the file holds";
            return false;
        }
        if (file.substr(at + 4, 4) == "IEND") break;
        // Length, type and checksum take 12 bytes besides the data: a 13-byte chunk at 8 puts the
        // next one at 33.
        at += 12 + length;
    }
    return true;
}
#endif
}  // namespace

// Reads no pixels and drops the error text, so the caller learns only that there is no usable
// size.
bool ReadImageSize(std::string_view file, int& width, int& height) {
    std::string error;
    uint32_t colours = 0;
    if (IsPacked(file)) return PackedSize(file, width, height, colours, error);
#ifndef __EMSCRIPTEN__
    int n = 0;
    return stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), int(file.size()), &width,
                                 &height, &n) != 0;
#else
    return false;
#endif
}

bool DecodeImage(std::string_view file, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string& error) {
    if (IsPacked(file)) {
        uint32_t colours = 0;
        if (!PackedSize(file, width, height, colours, error)) return false;
        const auto* body = reinterpret_cast<const uint8_t*>(file.data() + kHeader);
        if (!colours) {
            rgba.assign(body, body + (file.size() - kHeader));
            return true;
        }
        const uint8_t* index = body + colours * 4;
        const size_t count = size_t(width) * size_t(height);
        rgba.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            // Checked for each pixel, as the length test says nothing about index values. On
            // failure `rgba` is left partly filled, so callers must go by the return value.
            if (index[i] >= colours) {
                error = "packed image: pixel " + std::to_string(i) + " names colour " +
                        std::to_string(index[i]) + " of " + std::to_string(colours);
                return false;
            }
            std::memcpy(&rgba[i * 4], body + index[i] * 4, 4);
        }
        return true;
    }
#ifndef __EMSCRIPTEN__
    if (!PngFits(file, error)) return false;
    int n = 0;
    // The final 4 asks for RGBA whatever channels the file has, so the copy below can count on
    // four bytes per pixel.
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), int(file.size()),
                                              &width, &height, &n, 4);
    if (!px) {
        error = stbi_failure_reason();
        return false;
    }
    rgba.assign(px, px + size_t(width) * size_t(height) * 4);
    stbi_image_free(px);
    return true;
#else
    error = "not an image packed for the web";
    return false;
#endif
}

}  // namespace sw
