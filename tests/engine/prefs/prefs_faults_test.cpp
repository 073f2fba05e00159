// The preference store on a disk that fails or lies: every failure keeps the
// last good file, is reported once and to the caller, and throws nothing; a
// power cut never loses an acknowledged write. Also: things in the file's place
// that are not files, and a second process on the same store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "tests/engine/prefs/file_faults.h"

namespace fs = std::filesystem;
using namespace sw;
using sw::testing::FailingFileOps;
using sw::testing::FileOp;
using sw::testing::PowerCutFileOps;

namespace {

// Gives each test its own folder and collects the logged errors and warnings, so a test can count
// what was reported. The store is static, so a backend left installed would carry over into the
// next test.
class PrefsFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart; a folder left by an earlier run with
        // the same id is removed first.
        dir = fs::temp_directory_path() / ("stackway_faults_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "prefs.json").string();
        Log::SetStderr(false);
        // Connected before any backend exists, so warnings raised while a store is being opened
        // are caught too.
        sink = Log::onLine().Connect([this](LogLevel l, const std::string& m) {
            if (l == LogLevel::Error) errors.push_back(m);
            if (l == LogLevel::Warning) warnings.push_back(m);
        });
    }
    // The backend goes before the folder it works in, and the log callback, which captures `this`,
    // is replaced while the fixture is still alive.
    void TearDown() override {
        PreferenceStore::SetBackend(nullptr);
        sink = {};
        Log::SetStderr(true);
        fs::remove_all(dir);
    }
    // What a fresh start would read, through the real file system.
    std::map<std::string, PrefValue> Reopen() const {
        // Uses a new backend with the default file operations, so neither the store's memory nor
        // an injected fault affects what is read. It also works while the store's own backend is
        // still installed.
        FilePrefsBackend fresh(path);
        return fresh.Load();
    }
    int Coin() const {
        auto v = Reopen();
        // -1 stands for a missing entry; the tests store only 0 and above, so the two cannot be
        // confused.
        return v.count("Coin") ? std::get<int>(v.at("Coin")) : -1;
    }
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            // The store file and its lock are expected to stay; any other name is a stray, such as
            // a temporary file a failed save did not remove.
            if (n != "prefs.json" && n != "prefs.json.lock") out.push_back(n);
        }
        return out;
    }

    fs::path dir;
    std::string path;
    ScopedConnection sink;
    std::vector<std::string> errors, warnings;
};

TEST_F(PrefsFaultTest, EachFailingStepKeepsTheLastGoodFileAndIsReportedOnce) {
    struct Case {
        const char* name;
        FileOp op;
        int err;
        bool halfWrite;
        const char* said;     // in the one error line
        bool newFileInPlace;  // the failure came after the rename
    };
    // Each row breaks one step of a save. In the half-way row the first write call stores half its
    // bytes and the next one fails with ENOSPC, so a short write is exercised as well as an
    // outright error. Only the folder flush fails after the rename, when the new file already has
    // its final name.
    const Case cases[] = {
        {"a write that stops half-way", FileOp::Write, ENOSPC, true, "cannot write", false},
        {"disk full", FileOp::Write, ENOSPC, false, "No space left", false},
        {"EIO on fsync", FileOp::Fsync, EIO, false, "cannot flush", false},
        {"close fails", FileOp::Close, EIO, false, "cannot close", false},
        {"rename fails", FileOp::Rename, EXDEV, false, "cannot replace", false},
        {"read-only folder", FileOp::MakeTemp, EROFS, false, "Read-only file system", false},
        {"folder fsync fails", FileOp::FsyncDir, EIO, false, "folder could not be flushed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the table saved by the previous case would be loaded and hide a failed
        // first write.
        fs::remove(path);
        errors.clear();
        // The backend keeps using this very object, which is why arming it later takes effect. It
        // must outlive the backend, so the backend is dropped at the end of the loop body.
        FailingFileOps ops;
        PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path, ops));
        ASSERT_TRUE(PreferenceStore::SetInt("Coin", 50));
        ASSERT_TRUE(PreferenceStore::SetString("PD", R"({"listSkinsID":[0,3]})"));

        // Armed only after two good saves, so there is a last good file to compare with.
        ops.failing = c.op;
        ops.err = c.err;
        ops.halfWrite = c.halfWrite;
        // Starts as true so that the check passes only if the call really returned false.
        bool saved = true;
        EXPECT_NO_THROW(saved = PreferenceStore::SetInt("Coin", 99));
        EXPECT_FALSE(saved);
        // The run goes on with the new value; a second failure says nothing new.
        EXPECT_EQ(PreferenceStore::GetInt("Coin"), 99);
        // A second key also fails to save; its value has to survive in memory until the disk
        // recovers.
        EXPECT_FALSE(PreferenceStore::SetInt("levelUnlock", 4));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.said), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
        EXPECT_EQ(PreferenceStore::LastSaveError().empty(), false);

        const auto onDisk = Reopen();
        if (c.newFileInPlace) {
            // The rename went through, so a reader sees 99 even though the save was reported as
            // failed.
            EXPECT_EQ(std::get<int>(onDisk.at("Coin")), 99);
        } else {
            EXPECT_EQ(std::get<int>(onDisk.at("Coin")), 50);
            EXPECT_EQ(onDisk.count("levelUnlock"), 0u);
        }
        EXPECT_EQ(std::get<std::string>(onDisk.at("PD")), R"({"listSkinsID":[0,3]})");
        // The streamed front() is evaluated only when the check fails, that is when the list is
        // not empty.
        EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();

        // The disk recovers: the next write stores the whole table again.
        ops.failing.reset();
        EXPECT_TRUE(PreferenceStore::SetInt("Coin", 100));
        EXPECT_TRUE(PreferenceStore::LastSaveError().empty());
        EXPECT_EQ(Coin(), 100);
        // This value was set while saves were failing and is not set again, so finding it shows
        // that a save writes the whole table, not just the changed key.
        EXPECT_EQ(std::get<int>(Reopen().at("levelUnlock")), 4);
        PreferenceStore::SetBackend(nullptr);
    }
}

TEST_F(PrefsFaultTest, PowerCutKeepsEveryAcknowledgedWrite) {
    {
        std::string error;
        // The backend is a temporary, gone at the end of the statement, so it no longer holds the
        // store when the loop opens it.
        ASSERT_TRUE(FilePrefsBackend(path).Save({{"Coin", 0}}, error)) << error;
    }
    // Each round starts from what survived the last cut, so a single lost write shows up in the
    // next round as well.
    for (int coin = 1; coin <= 20; ++coin) {
        // Files already in the folder are taken as durable; what is written after this must be
        // synced to survive.
        PowerCutFileOps ops(dir);
        PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path, ops));
        ASSERT_EQ(PreferenceStore::GetInt("Coin"), coin - 1);
        ASSERT_TRUE(PreferenceStore::SetInt("Coin", coin));
        // Dropped before the cut, so no backend is using the folder while its files are put back.
        PreferenceStore::SetBackend(nullptr);
        ops.PowerCut();
        ASSERT_EQ(Coin(), coin) << "acknowledged write lost after a power cut";
    }
}

TEST_F(PrefsFaultTest, PowerCutAtAnyStepLeavesTheOldOrTheNewTable) {
    {
        std::string error;
        ASSERT_TRUE(FilePrefsBackend(path).Save({{"Coin", 50}}, error)) << error;
    }
    bool sawNew = false;
    // Cuts the power after 0, 1, 2 and more operations until the save is acknowledged, which
    // covers each step without fixing their number here.
    for (int steps = 0; !sawNew; ++steps) {
        SCOPED_TRACE("power lost after " + std::to_string(steps) + " file operations");
        // Ends the test if no save is ever acknowledged; otherwise the loop would not stop.
        ASSERT_LT(steps, 20);
        PowerCutFileOps ops(dir);
        PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path, ops));
        // Set after the store is opened, so the count covers only the operations of the save. With
        // 0 the first counted call already fails.
        ops.budget = steps;
        const bool acknowledged = PreferenceStore::SetInt("Coin", 99);
        PreferenceStore::SetBackend(nullptr);
        ops.PowerCut();
        // Keeps only the warnings raised by the read that follows.
        warnings.clear();
        const int coin = Coin();
        EXPECT_TRUE(warnings.empty()) << warnings.front();  // never a damaged file to move aside
        if (acknowledged)
            EXPECT_EQ(coin, 99);
        else
            EXPECT_TRUE(coin == 50 || coin == 99) << coin;
        sawNew = acknowledged;
        // Puts the old value back, so the next round can again tell the old table from the new
        // one.
        if (coin == 99) {
            std::string error;
            ASSERT_TRUE(FilePrefsBackend(path).Save({{"Coin", 50}}, error)) << error;
        }
    }
}

TEST_F(PrefsFaultTest, ThingsInTheFilesPlaceAreMovedAsideWithoutHangingTheStart) {
    // A FIFO would block a plain open for ever; a directory cannot be parsed.
    // The lock file's place too: the game plays on and saves, without the lock.
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*make)(const std::string& path);
        const char* suffix;
        const char* warning;
    };
    auto fifo = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); };
    // The inner folder makes the directory non-empty, so a simple remove would fail on it.
    auto directory = [](const std::string& p) { fs::create_directories(fs::path(p) / "inside"); };
    const Case cases[] = {
        {"fifo", fifo, "", "prefs.json is not a regular file"},
        {"directory", directory, "", "prefs.json is not a regular file"},
        {"fifo lock", fifo, ".lock", "prefs.json.lock is not a regular file; saving without it"},
        {"directory lock", directory, ".lock",
         "prefs.json.lock cannot be opened: Is a directory; saving without it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left behind, including anything that was moved aside.
        fs::remove_all(dir);
        fs::create_directories(dir);
        warnings.clear();
        c.make(path + c.suffix);
        PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path));
        // The warning must come from opening the store, before anything is saved, and there must
        // be exactly one.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        EXPECT_TRUE(PreferenceStore::SetInt("Coin", 7));
        EXPECT_EQ(Coin(), 7);
        PreferenceStore::SetBackend(nullptr);
    }
}

TEST_F(PrefsFaultTest, LeftoverTemporaryDirectoriesDoNotStopSaves) {
    // Both names resemble the store's temporary files, and both directories are non-empty, so they
    // can be neither opened for writing nor simply deleted.
    fs::create_directories(fs::path(path + ".tmp") / "full");
    fs::create_directories(dir / ".prefs.json.tmpQ1w2E3" / "full");
    PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path));
    EXPECT_TRUE(PreferenceStore::SetInt("Coin", 3));
    // Saves twice, so that one success cannot hide trouble on the next save.
    EXPECT_TRUE(PreferenceStore::SetInt("Coin", 4));
    EXPECT_EQ(Coin(), 4);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrefsFaultTest, SecondProcessReadsTheStoreButNeverWritesIt) {
    PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path));
    ASSERT_TRUE(PreferenceStore::SetInt("Coin", 10));

    // The parent's backend stays installed across the fork, so the store is in use while the child
    // opens it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Its own process: the parent's lock, taken through another open file, holds it off.
        auto other = std::make_shared<FilePrefsBackend>(path);
        auto values = other->Load();
        std::string error;
        // Three things must hold: the backend calls itself read-only, the save fails, and the
        // error gives the reason.
        const bool refused = other->readOnly() && !other->Save({{"Coin", 999}}, error) &&
                             error.find("another Stackway process") != std::string::npos;
        // The child reports through its exit status, 0 only if the write was refused and the value
        // read. _exit skips the test framework and TearDown, which would delete the folder the
        // parent still uses.
        const bool read = values.count("Coin") && std::get<int>(values.at("Coin")) == 10;
        ::_exit(refused && read ? 0 : 1);
    }
    int status = 0;
    // Waits for the child to finish, so the parent's next save does not overlap with its checks.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the second process wrote or could not read";
    // The first process must still be able to write after the second has come and gone.
    EXPECT_TRUE(PreferenceStore::SetInt("Coin", 11));
    EXPECT_EQ(Coin(), 11);
}

}  // namespace
