// Images as the web's packer stores them decoded, against the PNGs they came from.
#include "engine/ui/image_pixels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/io/read_file.h"
#include "stb_image_write.h"

namespace fs = std::filesystem;

namespace sw {
namespace {

// Packs PNGs with the web build's Python script, decodes both the PNGs and their packed forms with
// DecodeImage and expects the same pixels. The packed side goes from a source folder through the
// script to one data file, which MemoryFiles parses and looks up by asset path. The other cases
// need no packer: they build small broken images in memory and check that each is refused with an
// error that says why.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A PNG of `channels` (grey, grey and alpha, RGB, RGBA) whose rows differ enough
// that the writer picks every row filter somewhere, and in colour of more colours
// than a palette holds.
std::string WritePng(int channels) {
    // The bytes come from a fixed formula, so two calls with the same channel count give the same
    // file. The PNG tests below rely on it when they find an offset in one copy and patch another.
    const int w = 40, h = 30;
    std::vector<unsigned char> px(size_t(w) * h * channels);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<unsigned char>((i * 37 + (i / 5) * (i / 9)) % 251);
    std::string png;
    // Appending makes the result right however many pieces the writer hands over. The last
    // argument is the stride, with no padding between rows.
    stbi_write_png_to_func(
        [](void* to, void* data, int size) {
            static_cast<std::string*>(to)->append(static_cast<char*>(data), size_t(size));
        },
        &png, w, h, channels, px.data(), w * channels);
    return png;
}

class PackedImages : public ::testing::Test {
protected:
    // Runs after each test, failed ones too, so an out.data left by one can't satisfy or upset the
    // next.
    void TearDown() override { fs::remove_all(dir); }
    // Runs the packer on `src`; its exit status, and what it said in `said`.
    int Pack(std::string& said) {
        const std::string cmd = "python3 " STACKWAY_SOURCE_DIR "/scripts/pack_web_assets.py " +
                                (dir / "src").string() + " " + (dir / "out.data").string() + " 2>" +
                                (dir / "said").string();
        // Waits for the script to end. Its error output went to a file, as the status alone would
        // not say which image it stopped on.
        const int status = std::system(cmd.c_str());
        said = Slurp(dir / "said");
        return status;
    }
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("sw_images_" + std::to_string(::getpid()));
};

TEST_F(PackedImages, DecodeToThePixelsOfTheirPngs) {
    // All images land in this one folder under their bare file names, so names must be unique
    // across the asset tree: copy_file throws when its target exists.
    fs::create_directories(dir / "src");
    for (int channels = 1; channels <= 4; ++channels)
        std::ofstream(dir / "src" / ("c" + std::to_string(channels) + ".png"), std::ios::binary)
            << WritePng(channels);
    // Every sprite of the game's own (palettes with transparency, RGBA).
    for (const auto& entry : fs::recursive_directory_iterator(STACKWAY_ASSETS_DIR))
        if (entry.path().extension() == ".png")
            fs::copy_file(entry.path(), dir / "src" / entry.path().filename());
    std::string said;
    ASSERT_EQ(Pack(said), 0) << said;
    MemoryFiles files;
    std::string error;
    ASSERT_TRUE(files.Parse(Slurp(dir / "out.data"), error)) << error;

    bool rows = false, palette = false;  // both forms written
    for (const auto& entry : fs::directory_iterator(dir / "src")) {
        const std::string name = entry.path().filename().string();
        const std::string png = Slurp(entry.path());
        const std::string_view* packed = files.Find("/assets/" + name);
        ASSERT_NE(packed, nullptr) << name;
        // The header is the tag, then width, height and colour count in 4 bytes each, so byte 12
        // is the low byte of the count. Zero there is taken as plain RGBA rows, anything else as a
        // palette.
        ASSERT_EQ(packed->substr(0, 4), "SWPX") << name;
        ((*packed)[12] == 0 ? rows : palette) = true;
        std::vector<uint8_t> want, got;
        int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        ASSERT_TRUE(DecodeImage(png, want, w0, h0, error)) << name << ": " << error;
        ASSERT_TRUE(DecodeImage(*packed, got, w1, h1, error)) << name << ": " << error;
        EXPECT_EQ(w1, w0) << name;
        EXPECT_EQ(h1, h0) << name;
        // Compared inside EXPECT_TRUE, so a failure prints the file's name and not two whole pixel
        // buffers.
        EXPECT_TRUE(got == want) << name << ": the pixels differ";
        int w = 0, h = 0;
        EXPECT_TRUE(ReadImageSize(*packed, w, h) && w == w0 && h == h0) << name;
    }
    // Without this the loop could pass with one of the two forms left untried.
    EXPECT_TRUE(rows && palette);
}

TEST_F(PackedImages, AnUnreadablePngStopsThePackNamingTheFile) {
    fs::create_directories(dir / "src");
    std::string png = WritePng(3);
    // Offset 20 is the 8-byte signature, 8 bytes of chunk length and type, and 4 of width. The
    // height of 30 becomes 0x3000001E, or 805306398. The chunk's checksum no longer matches
    // either, so only the file's name is looked for in the message.
    png[20] = '\x30';  // the height's high byte: far past any side the game takes
    std::ofstream(dir / "src" / "bad.png", std::ios::binary) << png;
    std::string said;
    EXPECT_NE(Pack(said), 0);
    EXPECT_NE(said.find("bad.png: "), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "out.data"));
}

struct Refusal {
    const char* what;
    std::string bytes;
    const char* error;  // a part of what the refusal says
};

void ExpectRefused(const Refusal& c) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, rgba, w, h, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
}

TEST(PackedImage, ABrokenHeaderIsNoImage) {
    // Little-endian, lowest byte first, as the packed header stores its numbers.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // Each case breaks one rule and keeps the rest. 2x1 pixels need 8 bytes and get 7; 2x2 indices
    // with one colour need 4 + 4 and get 7. With 257 colours the 1029 bytes are exactly 257 x 4 +
    // 1, so the length is right and only the count can be refused. The 0x1 image needs no bytes
    // and has none.
    const Refusal cases[] = {
        {"rows cut short", "SWPX" + u32(2) + u32(1) + u32(0) + std::string(7, '\xff'),
         "2x1 pixels holds 7 bytes"},
        {"rows left over", "SWPX" + u32(1) + u32(1) + u32(0) + std::string(5, '\xff'),
         "holds 5 bytes, not 4"},
        {"indices cut short", "SWPX" + u32(2) + u32(2) + u32(1) + std::string(7, '\0'),
         "holds 7 bytes, not 8"},
        {"more colours than a byte names", "SWPX" + u32(1) + u32(1) + u32(257) + std::string(1029, '\0'),
         "names 257 colours"},
        {"no width", "SWPX" + u32(0) + u32(1) + u32(0), "0x1 pixels"},
        {"a side past the limit", "SWPX" + u32(1) + u32(1u << 31) + u32(0), "1x2147483648 pixels"},
    };
    // Asking for the size alone must refuse them too, even where the sides are fine and only the
    // length is wrong.
    for (const auto& c : cases) {
        ExpectRefused(c);
        int w = 0, h = 0;
        EXPECT_FALSE(ReadImageSize(c.bytes, w, h)) << c.what;
    }
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    // The length is right here: one 4-byte colour and two indices. The second index, 1, points
    // past the only colour. The indices are added as single chars because a literal would end at
    // the zero byte.
    EXPECT_FALSE(DecodeImage("SWPX" + u32(2) + u32(1) + u32(1) + "abcd" + '\0' + '\1', rgba, w, h, error));
    EXPECT_NE(error.find("pixel 1 names colour 1 of 1"), std::string::npos) << error;
}

// The decoder would size its buffers from these before reading a byte of them.
TEST(PngImage, AHeaderOrChunkClaimingMoreThanTheFileIsRefusedBeforeDecoding) {
    // PNG numbers are big-endian, so the highest byte goes first. The checksum is left as it was;
    // the expected messages show that the size is what gets reported.
    const auto patched = [](size_t at, uint32_t v) {
        std::string png = WritePng(4);
        for (int i = 0; i < 4; ++i) png[at + i] = char(v >> (24 - 8 * i));
        return png;
    };
    // A chunk's length stands in the 4 bytes before its type. This comes to 33: 8 of signature and
    // 25 of IHDR, which is 4 + 4 + 13 + 4.
    const size_t idat = WritePng(4).find("IDAT") - 4;
    const Refusal cases[] = {
        {"an IDAT of 2 GB in a small file", patched(idat, 0x7fffffffu),
         "PNG chunk \"IDAT\" at byte 33 claims 2147483647 bytes"},
        {"a side past the limit", patched(16, 5000), "PNG of 5000x30 pixels, past 4096 a side"},
    };
    for (const auto& c : cases) ExpectRefused(c);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    // The same image unpatched must decode, or the refusals above would prove nothing.
    EXPECT_TRUE(DecodeImage(WritePng(4), rgba, w, h, error)) << error;
}

}  // namespace
}  // namespace sw
