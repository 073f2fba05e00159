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
    // A field at its component's default goes, save in a nested template's patch,
    // where it overrides the template's own value.
    Write(dir / "src/UI/Panel.json", R"({"name": "Panel", "components": [{"type": "RectTransform",
        "pivot": [0.5, 0.5], "sizeDelta": [200.0, 100]}], "children": [{"template": "UI/Item",
        "components": [{"type": "RectTransform", "pivot": [0.5, 0.5]}]}]})");
    const std::string cmd = "python3 " STACKWAY_SOURCE_DIR "/scripts/pack_web_assets.py " +
                            (dir / "src").string() + " " + (dir / "out.data").string() +
                            " /fonts/atlas.sdf=" + (dir / "atlas.sdf").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    auto files = std::make_shared<MemoryFiles>();
    std::string error;
    ASSERT_TRUE(files->Parse(Slurp(dir / "out.data"), error)) << error;
    EXPECT_EQ(files->size(), 4u);
    InstallMemoryFiles(files);

    std::string text;
    ASSERT_TRUE(ReadFile("/assets/Levels/L1.json", text));
    EXPECT_EQ(text, R"({"name":"L1","size":[3,3]})");
    ASSERT_TRUE(ReadFile("/assets/UI/Panel.json", text));
    EXPECT_EQ(
        text,
        R"({"name":"Panel","components":[{"type":"RectTransform","sizeDelta":[200,100]}],)"
        R"("children":[{"template":"UI/Item","components":[{"type":"RectTransform","pivot":[0.5,0.5]}]}]})");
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
    // Two entries, "/a/x" (2 bytes) and "/a/y" (1 byte), the second sharing "/a/" with the first.
    const std::string good = std::string("SWPK\2") + "\2\1" + '\0' + "\4/a/x" + "\3\1y" + "xyz";
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"no header", "PK\3\4", "no SWPK header"},
        {"count cut short", "SWPK\x80", "no SWPK header"},
        {"more entries than sizes", "SWPK\x7f" + std::string(10, '\0'),
         "entry 10 runs past the archive's end"},
        {"a path past the end", std::string("SWPK\1\1") + '\0' + "\5/a" + "z",
         "entry 0 runs past the archive's end"},
        {"shares more than the entry before", std::string("SWPK\1\0") + '\1' + "\1a",
         "entry 0 shares more of its path"},
        {"the files cut short", good.substr(0, good.size() - 1),
         "entry 1 (\"/a/y\") runs past the archive's end"},
    };
    // Bytes past the last file are no entry's: a build told apart by a tail reads alike.
    for (const std::string& archive : {good, good + "another build"}) {
        MemoryFiles files;
        std::string error;
        ASSERT_TRUE(files.Parse(archive, error)) << error;
        ASSERT_NE(files.Find("/a/y"), nullptr);
        EXPECT_EQ(*files.Find("/a/x"), "xy");
        EXPECT_EQ(*files.Find("/a/y"), "z");
    }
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
