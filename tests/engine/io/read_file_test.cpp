// The in-memory archive the web game reads its assets from, as the packing script writes it.
#include "engine/io/read_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace sw {
namespace {

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class MemoryFilesTest : public ::testing::Test {
protected:
    void TearDown() override {
        InstallMemoryFiles(nullptr);
        fs::remove_all(dir);
    }
    const fs::path dir = fs::temp_directory_path() / ("sw_archive_" + std::to_string(::getpid()));
};

TEST_F(MemoryFilesTest, ThePackedFolderReadsBackCompactedUnderItsMountPoints) {
    Write(dir / "src/Levels/L1.json", "{\n  \"name\": \"L1\",\n  \"size\": [3, 3]\n}\n");
    Write(dir / "src/Sounds/a.bin", std::string("\x89PNG\0\1", 6));
    Write(dir / "atlas.sdf", "SDF");
    const std::string cmd = "python3 " STACKWAY_SOURCE_DIR "/scripts/pack_web_assets.py " +
                            (dir / "src").string() + " " + (dir / "out.data").string() +
                            " /fonts/atlas.sdf=" + (dir / "atlas.sdf").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    auto files = std::make_shared<MemoryFiles>();
    std::string error;
    ASSERT_TRUE(files->Parse(Slurp(dir / "out.data"), error)) << error;
    EXPECT_EQ(files->size(), 3u);
    InstallMemoryFiles(files);

    std::string text;
    ASSERT_TRUE(ReadFile("/assets/Levels/L1.json", text));
    EXPECT_EQ(text, R"({"name":"L1","size":[3,3]})");
    ASSERT_TRUE(ReadFile("/assets//Sounds/./a.bin", text));  // paths as callers join them
    EXPECT_EQ(text, std::string("\x89PNG\0\1", 6));
    ASSERT_TRUE(ReadFile("/fonts/atlas.sdf", text));
    EXPECT_EQ(text, "SDF");

    EXPECT_TRUE(FolderExists("/assets"));
    EXPECT_TRUE(FolderExists("/assets/Levels/"));
    EXPECT_FALSE(FolderExists("/assets/Lev"));  // a prefix of a name is no folder
    EXPECT_FALSE(FileReadable("/assets/Levels"));
    EXPECT_FALSE(FileReadable((dir / "atlas.sdf").string()));  // installed: the disk is not looked at
    EXPECT_FALSE(ReadFile("/assets/Levels/L2.json", text));
}

TEST(MemoryFiles, ABrokenArchiveIsRefusedNamingTheEntry) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string one = u32(1);
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"no header", "PK\3\4", "no SWPK header"},
        {"cut in the table", "SWPK" + u32(2) + u32(1) + "a" + u32(0) + u32(0), "entry 1 runs past"},
        {"name past the end", "SWPK" + one + u32(99) + "a", "entry 0 runs past"},
        {"bytes past the end", "SWPK" + one + u32(2) + "/a" + u32(20) + u32(9) + "xy",
         "entry 0 (\"/a\") runs past"},
    };
    for (const auto& c : cases) {
        MemoryFiles files;
        std::string error;
        EXPECT_FALSE(files.Parse(c.bytes, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(files.size(), 0u) << c.what;
    }
}

}  // namespace
}  // namespace sw
