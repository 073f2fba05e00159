// Kill -9 harness: a driver process writes preferences as the game does and
// reports each write the store acknowledged; it is killed with SIGKILL at a
// random moment, the store is reopened, and it must read, hold every
// acknowledged write, and start cleanly whatever temporary file was left.
// STACKWAY_KILL_LONG=1 runs on to 10,000 acknowledged writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "tests/engine/figures.h"

namespace fs = std::filesystem;
using namespace sw;

namespace {

// The keys the game writes most, one of each stored kind.
const std::array<const char*, 4> kKeys = {"levelUnlock", "Coin", "percentGift", "PD"};

struct Ack {
    int32_t key;
    int32_t value;
};

std::string Record(int n) {
    return R"({"listSkinsID":[0,)" + std::to_string(n % 9 + 1) +
           R"(],"listTrailsID":[0],"currentSkin":0,"currentTrail":)" + std::to_string(n) + "}";
}

// The value a key holds after write n, read back as n (-1: absent or unreadable).
int Decode(const std::map<std::string, PrefValue>& values, size_t key) {
    auto it = values.find(kKeys[key]);
    if (it == values.end()) return -1;
    if (auto* i = std::get_if<int>(&it->second)) return key == 1 ? *i / 50 : *i;
    if (auto* f = std::get_if<float>(&it->second)) return static_cast<int>(std::lround(*f * 8));
    const std::string& s = std::get<std::string>(it->second);
    const auto at = s.find("\"currentTrail\":");
    return at == std::string::npos ? -1 : std::atoi(s.c_str() + at + 15);
}

// The driver: opens the store as the game does and writes until killed.
[[noreturn]] void Drive(const std::string& path, int from, int ackFd) {
    Log::SetStderr(false);
    PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path));
    const Ack ready{-1, from};
    if (::write(ackFd, &ready, sizeof ready) != sizeof ready) ::_exit(4);
    for (int n = from;; ++n) {
        const size_t key = static_cast<size_t>(n) % kKeys.size();
        bool ok = false;
        switch (key) {
            case 0:
                ok = PreferenceStore::SetInt(kKeys[0], n);
                break;
            case 1:
                ok = PreferenceStore::SetInt(kKeys[1], n * 50);
                break;
            case 2:
                ok = PreferenceStore::SetFloat(kKeys[2], static_cast<float>(n) / 8);
                break;
            default:
                ok = PreferenceStore::SetString(kKeys[3], Record(n));
                break;
        }
        if (!ok) ::_exit(3);
        const Ack ack{static_cast<int32_t>(key), n};
        if (::write(ackFd, &ack, sizeof ack) != sizeof ack) ::_exit(4);
    }
}

TEST(PrefsKill, NoAcknowledgedWriteIsLostToSigkill) {
    const bool longRun = sw::testing::LongRun("STACKWAY_KILL_LONG");
    const int kills = longRun ? 100000 : 200;
    const long writesWanted = longRun ? 10000 : 0;

    const fs::path dir = fs::temp_directory_path() / ("stackway_kill_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "prefs.json").string();
    Log::SetStderr(false);
    std::vector<std::string> warnings;
    ScopedConnection sink = Log::onLine().Connect([&](LogLevel l, const std::string& m) {
        if (l != LogLevel::Info) warnings.push_back(m);
    });
    PreferenceStore::SetBackend(nullptr);  // the harness itself holds no lock while the driver runs

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 15000);
    std::array<int, kKeys.size()> acked;
    acked.fill(-1);
    long writes = 0, unreadable = 0, lost = 0, leftovers = 0, midWrite = 0;
    int killed = 0, next = 0;
    const auto start = std::chrono::steady_clock::now();
    for (; killed < kills && (writesWanted == 0 || writes < writesWanted); ++killed) {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            Drive(path, next, fds[1]);
        }
        ::close(fds[1]);
        // Half the kills land anywhere from the start (opening the store, sweeping), half
        // while writing: counted from the moment the store is open, so a slow start
        // on a loaded machine does not leave the writes untested.
        std::vector<Ack> acks;
        if (killed % 2) {
            Ack a{};
            if (::read(fds[0], &a, sizeof a) == sizeof a && a.key >= 0) acks.push_back(a);
        }
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the driver stopped by itself, exit " << WEXITSTATUS(status);
        for (Ack a; ::read(fds[0], &a, sizeof a) == sizeof a;) acks.push_back(a);
        for (const Ack& a : acks) {
            if (a.key < 0) continue;  // the store is open
            acked[static_cast<size_t>(a.key)] = a.value;
            next = a.value + 1;
            ++writes;
        }
        ::close(fds[0]);

        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(".prefs.json.tmp", 0) == 0) ++leftovers;
        warnings.clear();
        std::map<std::string, PrefValue> values;
        {
            FilePrefsBackend reopened(path);
            values = reopened.Load();
        }
        if (!warnings.empty()) ++unreadable;
        for (size_t k = 0; k < kKeys.size(); ++k) {
            const int stored = Decode(values, k);
            if (stored < acked[k]) ++lost;
            // The write in flight may have landed: go on after it, so values only ever rise.
            if (stored >= next) {
                next = stored + 1;
                ++midWrite;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sink = {};
    Log::SetStderr(true);
    fs::remove_all(dir);

    char line[256];
    std::snprintf(
        line, sizeof line,
        "kill -9 harness: %d kills, %ld acknowledged writes, %ld unreadable stores, %ld lost writes, "
        "%ld unacknowledged writes found stored, %ld leftover temporary files swept, %.1f s",
        killed, writes, unreadable, lost, midWrite, leftovers, seconds);
    sw::testing::ReportFigures(line);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_GT(writes, 0);
}

}  // namespace
