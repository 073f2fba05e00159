// The kept programs' file: what was packed comes back whole, and a file that was
// cut short, made by another driver or is not ours at all is refused with why.
#include "platform/gl/program_cache.h"

#include <gtest/gtest.h>

namespace sw::gl {
namespace {

// Both packing and reading use this key, so a case that wants a mismatch passes a key made from
// other parts.
const uint64_t kKey = ProgramKey({"Mesa", "llvmpipe", "OpenGL ES 3.2", "void main() {}"});

std::string TwoPrograms() {
    // The length is given because the bytes hold a NUL: built from the bare literal, the string
    // would stop after "lit" and lose 7 of its 10 bytes.
    return PackPrograms(kKey, {{0x8740, std::string("lit\0binary", 10)}, {0x8740, "ui"}});
}

TEST(ProgramCacheFile, WhatWasPackedComesBack) {
    std::vector<ProgramBinary> out;
    std::string error;
    ASSERT_TRUE(UnpackPrograms(TwoPrograms(), kKey, 2, out, error)) << error;
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].format, 0x8740u);
    EXPECT_EQ(out[0].bytes, std::string("lit\0binary", 10));
    EXPECT_EQ(out[1].bytes, "ui");
}

TEST(ProgramCacheFile, KeyKeepsItsPartsApart) {
    // Simply joined, both lists would read "abc" and share a key.
    EXPECT_NE(ProgramKey({"ab", "c"}), ProgramKey({"a", "bc"}));
    EXPECT_NE(ProgramKey({"Mesa 22"}), ProgramKey({"Mesa 23"}));
}

TEST(ProgramCacheFile, RefusesWhatItCannotTrust) {
    const std::string good = TwoPrograms();
    std::string flipped = good;
    // One flipped bit leaves the file's size as it was, so the length checks pass and the checksum
    // has to catch it.
    flipped[good.size() - 9] ^= 1;  // inside the last program's bytes
    const struct {
        const char* what;
        std::string file;
        // The key and count are what the caller expects, so an intact file can still be refused.
        uint64_t key;
        size_t count;
        // Programs are numbered from 0 in these messages: "program 1" is the second, "ui".
        const char* error;
    } cases[] = {
        {"empty", "", kKey, 2, "not a program cache"},
        {"garbage",
         "\x7f"
         "ELF and then anything at all, long enough",
         kKey, 2, "not a program cache"},
        {"cut in the header", good.substr(0, 12), kKey, 2, "truncated"},
        {"cut in a program", good.substr(0, good.size() - 10), kKey, 2, "truncated in program 1"},
        {"cut in the checksum", good.substr(0, good.size() - 3), kKey, 2, "truncated"},
        {"longer than written", good + "x", kKey, 2, "longer than its programs"},
        {"a byte changed", flipped, kKey, 2, "damaged (its checksum differs)"},
        {"another driver", good, ProgramKey({"Mesa", "llvmpipe", "OpenGL ES 3.2 Mesa 23"}), 2,
         "made by another driver or for other shaders"},
        {"other programs", good, kKey, 5, "holds 2 programs, not 5"},
    };
    for (const auto& c : cases) {
        // Starts with an entry so that the last check proves a refusal empties the list.
        std::vector<ProgramBinary> out = {{1, "left over"}};
        std::string error;
        EXPECT_FALSE(UnpackPrograms(c.file, c.key, c.count, out, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

}  // namespace
}  // namespace sw::gl
