// Levels packed as outlines for the web archive: every shipped level comes back
// as its authored template, a level the outline cannot give back stays JSON, and
// a broken packed file is refused naming the file and the field.
#include "game/gameplay/outline/level_outline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/services.h"
#include "engine/io/read_file.h"
#include "engine/resources/resources.h"
#include "game/assembly/game_start.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are, which archives and packed levels need. A file that
// cannot be opened reads as an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Makes the parent folders first, since an ofstream does not create them. The temporary stream
// closes at the end of its statement, so the file is complete on return.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

class LevelOutlineTest : public ::testing::Test {
protected:
    // The folder name is the same for each test in one process, so files left behind could be
    // packed or loaded by the next test. remove_all accepts a folder that was never made.
    void TearDown() override {
        sw::InstallMemoryFiles(nullptr);
        fs::remove_all(dir);
    }
    // The archive the web build ships for the asset folder `src`.
    std::shared_ptr<sw::MemoryFiles> Pack(const fs::path& src) {
        fs::create_directories(dir);
        const fs::path out = dir / "out.data";
        // Runs the real packing script, so python3 must be on the path. The checks are EXPECT
        // because an ASSERT cannot be used in a function that returns a value.
        const std::string cmd =
            "python3 " STACKWAY_SOURCE_DIR "/scripts/pack_web_assets.py " + src.string() + " " + out.string();
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        auto files = std::make_shared<sw::MemoryFiles>();
        std::string error;
        EXPECT_TRUE(files->Parse(Slurp(out), error)) << error;
        return files;
    }
    // The process id keeps test processes that run side by side out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("sw_outline_" + std::to_string(::getpid()));
};

TEST_F(LevelOutlineTest, EveryShippedLevelUnpacksToItsAuthoredTemplate) {
    auto files = Pack(STACKWAY_ASSETS_DIR);
    for (int i = 0; i < 75; ++i) {
        const std::string level = "/assets/Levels/Level" + std::to_string(i);
        SCOPED_TRACE(level);
        // The outline replaces the JSON in the archive; a level shipped in both forms fails here.
        EXPECT_EQ(files->Find(level + ".json"), nullptr);
        const std::string_view* packed = files->Find(level + ".swl");
        ASSERT_NE(packed, nullptr);
        sw::Json unpacked,
            authored =
                sw::Json::parse(Slurp(STACKWAY_ASSETS_DIR "/Levels/Level" + std::to_string(i) + ".json"));
        std::string field, message;
        ASSERT_TRUE(sw::outline::UnpackLevel(*packed, unpacked, field, message)) << field << ": " << message;
        EXPECT_EQ(unpacked, authored) << unpacked.dump();
    }
}

TEST_F(LevelOutlineTest, ALevelTheOutlineCannotGiveBackStaysJson) {
    const std::string level0 = Slurp(STACKWAY_ASSETS_DIR "/Levels/Level0.json");
    sw::Json doc = sw::Json::parse(level0);
    // A quarter turn on one child is enough to make the packer keep JSON. Level0 goes in unchanged
    // to show that its neighbour is still packed.
    doc["children"][2]["rotation"] = sw::Json::array({0, 90, 0});
    Write(dir / "src/Levels/Level0.json", level0);
    Write(dir / "src/Levels/Level1.json", doc.dump());
    auto files = Pack(dir / "src");
    EXPECT_NE(files->Find("/assets/Levels/Level0.swl"), nullptr);
    EXPECT_EQ(files->Find("/assets/Levels/Level0.json"), nullptr);
    ASSERT_NE(files->Find("/assets/Levels/Level1.json"), nullptr);
    EXPECT_EQ(sw::Json::parse(*files->Find("/assets/Levels/Level1.json")), doc);
}

TEST(LevelOutline, ABrokenPackedLevelIsRefusedNamingTheField) {
    // Level "L", start 3, avatar (0,0), walls 1 x 2 with (0,1) set, one pick-up (0,0) of 5.
    const std::string good = std::string("SWL1\1L\3\0\0\1\2\2\1\0\0\5", 16);
    // The 16 bytes are 4 of header, 1 name length, 1 name, 1 start, 2 avatar, 2 wall size, 1 wall
    // bits, 1 pick-up count, 2 position and 1 stack. The cuts are offsets into this: substr(0, 10)
    // stops after the first wall dimension, substr(0, 13) after the count, and substr(0, 15) just
    // before the stack.
    const struct {
        const char* what;
        std::string bytes;
        const char* field;
        const char* message;
    } cases[] = {
        {"no header", "SWL2" + good.substr(4), "", "no SWL1 header"},
        {"cut in the name", good.substr(0, 5), "name", "ends inside it"},
        {"a stack past 32 bits", good.substr(0, 15) + "\xff\xff\xff\xff\x7f", "pickups[0].stack", "32-bit"},
        {"a varint that never ends", good.substr(0, 15) + std::string(9, '\x80'), "pickups[0].stack",
         "32-bit"},
        {"cut in the walls", good.substr(0, 10), "walls", "ends inside it"},
        {"cut in a pick-up", good.substr(0, 13), "pickups[0]", "ends inside it"},
        {"bytes after the end", good + "x", "pickups", "1 bytes after"},
    };
    sw::Json out;
    std::string field, message;
    ASSERT_TRUE(sw::outline::UnpackLevel(good, out, field, message)) << field << ": " << message;
    // Wall bits 2 are binary 10, so bit 1 makes (0,1) the wall and (0,0) is left as road.
    EXPECT_EQ(out["children"][0]["children"][0]["name"], "Wall_0_1");
    EXPECT_EQ(out["components"][0]["posRoad"].dump(), "[[0,0]]");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand so that the last check can show a refused level leaves the output
        // alone.
        sw::Json left = sw::Json::array({1});
        ASSERT_FALSE(sw::outline::UnpackLevel(c.bytes, left, field, message));
        EXPECT_EQ(field, c.field);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(left, sw::Json::array({1}));
    }
}

TEST_F(LevelOutlineTest, TheGameLoadsAPackedLevelAndNamesItsFileOnError) {
    sw::Services services;
    RegisterGameComponents();
    Write(dir / "Levels/Level0.swl", std::string("SWL1\6Level0\3\0\0\1\2\2\1\0\0\5", 21));
    // One byte short of Level0's 21: the pick-up has a position but no stack. The error must name
    // the .swl file, though the load asks for a path with no extension.
    Write(dir / "Levels/Level1.swl", std::string("SWL1\6Level1\3\0\0\1\2\2\1\0\0", 20));
    sw::Resources::SetRoot(dir.string());
    auto level = sw::Resources::Load<sw::Template>("Levels/Level0");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->json["components"][0]["startStack"], 3);
    EXPECT_EQ(sw::Resources::Load<sw::Template>("Levels/Level1"), nullptr);
    ASSERT_NE(sw::Resources::LastError(), nullptr);
    EXPECT_EQ(sw::Resources::LastError()->ToString(),
              (dir / "Levels/Level1.swl").string() + ": field \"pickups[0].stack\": the file ends inside it");
}

}  // namespace
