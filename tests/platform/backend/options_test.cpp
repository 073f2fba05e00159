// The shared flags' parser, as a table of good and bad command lines, and the
// asset-root search used without --assets.
#include "platform/backend/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/query_args.h"

namespace sw {
namespace {

TEST(StartOptions, GoodCommandLines) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // A plain function pointer: the checks can be lambdas only as long as they capture
        // nothing.
        void (*check)(const StartOptions&);
    } cases[] = {
        {"nothing",
         {},
         [](const StartOptions& o) {
             EXPECT_TRUE(o.assets.empty());
             EXPECT_FALSE(o.level || o.frames || o.seed || o.help);
             EXPECT_TRUE(o.rest.empty());
         }},
        {"every shared flag",
         {"--assets", "a", "--data", "d", "--level", "74", "--trace", "-", "--frames", "600", "--seed", "0",
          "--ads", "fill=0.5,latency=2"},
         [](const StartOptions& o) {
             EXPECT_EQ(o.assets, "a");
             EXPECT_EQ(o.data, "d");
             EXPECT_EQ(o.level, 74);
             EXPECT_EQ(o.trace, "-");
             EXPECT_EQ(o.frames, 600);
             EXPECT_EQ(o.seed, 0u);
             EXPECT_EQ(o.ads, "fill=0.5,latency=2");  // kept as given for the ads layer
         }},
        {"inline values",
         {"--level=3", "--ads=off", "--seed=18446744073709551"},
         [](const StartOptions& o) {
             EXPECT_EQ(o.level, 3);
             EXPECT_EQ(o.ads, "off");
             // This seed is far above the 32-bit limit of 4294967295, so it survives only if it is
             // parsed and stored in 64 bits.
             EXPECT_EQ(o.seed, 18446744073709551u);
         }},
        {"backend flags stay in order for the backend",
         {"--size", "400x700", "--level", "2", "--mute", "--headless"},
         [](const StartOptions& o) {
             EXPECT_EQ(o.level, 2);
             // The parser takes out --level and its value from the middle and passes on the rest
             // word by word, so 400x700 stays right behind --size.
             EXPECT_EQ(o.rest, (std::vector<std::string>{"--size", "400x700", "--mute", "--headless"}));
         }},
        {"a value that looks like a flag is a value",
         {"--data", "--level"},
         [](const StartOptions& o) {
             // The word after --data is consumed whatever it looks like, so it is not read again
             // as a flag and level stays unset.
             EXPECT_EQ(o.data, "--level");
             EXPECT_FALSE(o.level);
         }},
        {"help", {"-h"}, [](const StartOptions& o) { EXPECT_TRUE(o.help); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartOptions o;
        std::string error;
        // ASSERT ends the whole test at the first command line refused, so no check runs on
        // half-filled options.
        ASSERT_TRUE(ParseStartOptions(c.args, o, error)) << error;
        c.check(o);
    }
}

// A flag at the end of the line has no value at all, while "--level" followed by "" or "--data="
// has an empty one; the two give different messages. Numbers must be digits throughout: a sign or
// a trailing letter is refused. The 20 digits given to --frames exceed even an unsigned 64-bit
// integer, so overflow has to be reported rather than wrapped.
TEST(StartOptions, BadCommandLinesNameTheFlagAndTheValue) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--level"}, "--level needs a value"},
        {{"--level", "-3"}, "--level needs a level number >= 0, got \"-3\""},
        {{"--level", "3x"}, "--level needs a level number >= 0, got \"3x\""},
        {{"--level", "1000000001"}, "--level needs a level number >= 0, got \"1000000001\""},
        {{"--level", ""}, "--level needs a level number >= 0, got \"\""},
        {{"--frames", "0"}, "--frames needs a whole number of frames > 0, got \"0\""},
        {{"--frames", "99999999999999999999"}, "--frames needs a whole number of frames > 0"},
        {{"--seed", "+1"}, "--seed needs a whole number >= 0, got \"+1\""},
        {{"--assets", ""}, "--assets needs a folder, got \"\""},
        {{"--data="}, "--data needs a folder, got \"\""},
        {{"--trace", ""}, "--trace needs a file or -"},
        {{"--ads", ""}, "--ads needs the ad network's settings"},
        {{"--seed", "1", "--trace"}, "--trace needs a value"},
    };
    for (const auto& c : cases) {
        StartOptions o;
        std::string error;
        EXPECT_FALSE(ParseStartOptions(c.args, o, error)) << c.args.front();
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
    }
}

// The page hands its query string over one "name=value" a line.
TEST(StartOptions, TheWebQueryStringBecomesFlags) {
    // Each line that is not empty becomes one argument. Only the first "=" parts name from value,
    // so "ads=fill=1,latency=0" keeps its second one, and a bare name such as "help" gets an "="
    // added.
    const struct {
        const char* query;
        std::vector<std::string> args;
    } cases[] = {
        {"level=3\ndata=e2e", {"--level=3", "--data=e2e"}},
        {"help", {"--help="}},
        {"\n\nseed=2\n", {"--seed=2"}},
        {"ads=fill=1,latency=0", {"--ads=fill=1,latency=0"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(QueryArgs(c.query), c.args);
    }
    // A pair without its value is that flag's own error: it never takes the next pair as its value.
    const struct {
        // The added "=" is what keeps pairs apart. As "--data" alone, the flag would take
        // "--level=3" for its folder; as "--data=" it carries its own empty value and fails on
        // that.
        const char* query;
        const char* error;
    } bad[] = {
        {"data=\nlevel=3", "--data needs a folder, got \"\""},
        {"data\nlevel=3", "--data needs a folder, got \"\""},
        {"level=\nseed=2", "--level needs a level number >= 0, got \"\""},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.query);
        StartOptions o;
        std::string error;
        EXPECT_FALSE(ParseStartOptions(QueryArgs(c.query), o, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    StartOptions o;
    std::string error;
    // "help" arrives here as "--help=", so the parser has to accept that form as well as "-h".
    ASSERT_TRUE(ParseStartOptions(QueryArgs("level=3\nhelp\nads=off"), o, error)) << error;
    EXPECT_EQ(o.level, 3);
    EXPECT_TRUE(o.help);
    EXPECT_EQ(o.ads, "off");
}

TEST(StartOptions, AssetsAreFoundBesideTheExecutableFromAnyFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's folders, and
    // the first remove_all clears whatever an earlier run with the same id left behind.
    const fs::path root = fs::temp_directory_path() / ("stackway_find_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "assets" / "Scenes");
    fs::create_directories(root / "build" / "asan" / "app");
    fs::create_directories(root / "elsewhere" / "assets");  // a folder of that name, but no asset root
    std::ofstream(root / "assets" / "Scenes" / "BuildSettings.json") << "{}";
    // The current folder belongs to the whole process, so it is put back at the end. The checks
    // between are EXPECT, not ASSERT, so that a failure still reaches that step and the cleanup.
    const fs::path before = fs::current_path();
    fs::current_path(root / "elsewhere");
    // The search climbs from build/asan/app to the root that holds
    // assets/Scenes/BuildSettings.json. The current folder has an assets folder too, but without
    // that file it does not count.
    EXPECT_EQ(FindAssets((root / "build" / "asan" / "app").string()), (root / "assets").string());
    // With no executable path only the current folder is left, and its parents are not searched:
    // the real assets folder lies one level up and is still not found.
    EXPECT_EQ(FindAssets(""), "");
    fs::current_path(root);
    // When the executable's path leads nowhere, the current folder serves, and the result is
    // relative to it.
    EXPECT_EQ(FindAssets("/nowhere"), "assets");
    // Step out of the tree before deleting it, or the process would be left in a folder that no
    // longer exists.
    fs::current_path(before);
    fs::remove_all(root);
}

}  // namespace
}  // namespace sw
