// The autoplay bot through the real executable: a soak over the shipped levels
// that also spends and earns (x5 videos, gifts, skipped levels, the shop) with
// the coin and item ledger checked every frame (STACKWAY_SOAK_LEVELS=N for a
// long one), its figures, and the reasons it gives when it cannot go on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/figures.h"

namespace fs = std::filesystem;

namespace {

fs::path Game() {
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "stackway";
}

struct GameRun {
    int status = -1;
    std::string err;
};

GameRun Autoplay(const std::string& args, const fs::path& data) {
    // ASan's quarantine would count as resident memory and hide a real leak's slope.
    const std::string cmd = "ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=1 " + Game().string() +
                            " --headless --data " + data.string() + " " + args + " 2>&1 >/dev/null";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.err.append(buf, n);
    const int s = pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("stackway_autoplay_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(Autoplay, SoakWithRewardsAndPurchasesKeepsTheLedgerWithFlatMemory) {
    if (!fs::exists(Game())) GTEST_SKIP() << "build stackway first";
    const char* env = std::getenv("STACKWAY_SOAK_LEVELS");
    const int levels = env && std::atoi(env) > 0 ? std::atoi(env) : 70;
    const fs::path dir = TempDir("soak");
    const auto start = std::chrono::steady_clock::now();
    // Videos that sometimes fail or do not fill: the bot's fallbacks are played too.
    const GameRun r = Autoplay("--assets " STACKWAY_ASSETS_DIR " --autoplay " + std::to_string(levels) +
                                   " --rewards --seed 3 --ads fill=0.8,latency=1,fail=0.1,video=3",
                               dir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ERROR: "), std::string::npos) << r.err;  // no sanitizer report

    std::smatch m;
    const std::regex summary(
        R"((\d+) levels won in (\d+) virtual s, (\d+) swipes; resident (\d+) KiB at start, (\d+) KiB at end)");
    ASSERT_TRUE(std::regex_search(r.err, m, summary)) << r.err;
    EXPECT_EQ(std::stoi(m[1]), levels);
    std::smatch c;
    const std::regex choices(
        R"(choices: (\d+) x5, (\d+) gifts claimed, (\d+) given up, (\d+) skipped, (\d+) replayed, (\d+) bought, )"
        R"((\d+) unlocked by video, \d+ videos that never came; ledger: (\d+) entries)");
    ASSERT_TRUE(std::regex_search(r.err, c, choices)) << r.err;
    // Every kind of choice was made at least once, so the ledger saw each cause.
    for (int i : {1, 2, 3, 4, 6}) EXPECT_GT(std::stoi(c[i]), 0) << c[0];
    std::string line = "autoplay soak: " + m[1].str() + " levels, " + m[3].str() + " swipes, " + m[2].str() +
                       " virtual s in " + std::to_string(static_cast<int>(seconds)) + " s, resident " +
                       m[4].str() + " KiB at start, " + m[5].str() + " KiB at end, 0 sanitizer findings\n  " +
                       c[0].str() + ", holds";
    // The long run's memory every thousand levels, from its own report lines.
    std::istringstream lines(r.err);
    std::vector<long> resident;
    const std::regex report(R"(^autoplay: \d+ levels won, .* resident (\d+) KiB)");
    for (std::string l; std::getline(lines, l);) {
        if (std::smatch rm; std::regex_search(l, rm, report)) {
            line += "\n  " + l;
            resident.push_back(std::stol(rm[1]));
        }
    }
    sw::testing::ReportFigures(line);
    // Flat once warm: the first thousand levels fill the caches (every template, every solution).
    if (resident.size() >= 2) {
        EXPECT_LE(resident.back(), resident.front() + resident.front() / 10) << line;
    }
    fs::remove_all(dir);
}

TEST(Autoplay, StopsWithTheReasonWhenItCannotGoOn) {
    if (!fs::exists(Game())) GTEST_SKIP() << "build stackway first";
    struct Case {
        const char* name;
        void (*damage)(const fs::path& assets);
        const char* reason;
    };
    const Case cases[] = {
        {"a level without enough cubes",
         [](const fs::path& a) {
             std::ifstream in(a / "Levels/Level1.json");
             std::stringstream s;
             s << in.rdbuf();
             std::ofstream(a / "Levels/Level1.json")
                 << std::regex_replace(s.str(), std::regex(R"("startStack": \d+)"), R"("startStack": 1)");
         },
         "level 1 cannot be won"},
        {"a missing level template", [](const fs::path& a) { fs::remove(a / "Levels/Level1.json"); },
         "level 0: the next level never spawned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = TempDir("fail");
        fs::copy(STACKWAY_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
        c.damage(dir / "assets");
        const GameRun r = Autoplay("--assets " + (dir / "assets").string() + " --autoplay 3", dir / "data");
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("1 levels won"), std::string::npos) << r.err;
        fs::remove_all(dir);
    }
}

}  // namespace
