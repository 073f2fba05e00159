// The preference store: typed round trips, durability across backend
// instances, and recovery from a damaged store file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"

namespace fs = std::filesystem;
using namespace sw;

namespace {

// Checks the preference store from both sides: values go in through the static PreferenceStore
// calls and are then looked for in a backend, either an in-memory one that counts its saves or a
// file read again by a second FilePrefsBackend. The tests that need a file use this fixture, which
// gives each one a directory named after the process and the test, so that parallel runs do not
// meet. It also gathers the warnings logged meanwhile, so a test can demand silence or exactly one
// complaint. The backend is shared state, so each test that sets one clears it at the end.
class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("stackway_prefs_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier run under the same process id would bring in old stores
        // and corrupt copies, and spoil the counts.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "prefs.json").string();
        sink = Log::onLine().Connect([this](LogLevel l, const std::string& m) {
            // Only warnings are kept. An error is not, so an empty list says nothing about errors.
            if (l == LogLevel::Warning) warnings.push_back(m);
        });
        Log::SetStderr(false);
    }
    void TearDown() override {
        // The handler writes into `warnings`, which is destroyed before `sink` because it is
        // declared after it. Disconnecting here means no late message can reach a dead vector.
        sink.Reset();
        Log::SetStderr(true);
        PreferenceStore::SetBackend(nullptr);
        fs::remove_all(dir);
    }
    // Reads in binary so that damaged contents compare byte for byte; a file that cannot be opened
    // gives an empty string.
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the caller opens a backend on it.
    static void WriteFile(const std::string& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    // `rfind` from position 0 can match only at the start of the name, so this is a prefix test;
    // the live prefs.json is too short to match.
    std::vector<fs::path> CorruptCopies() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) out.push_back(e.path());
        return out;
    }

    fs::path dir;
    std::string path;
    ScopedConnection sink;
    std::vector<std::string> warnings;
};

TEST(Prefs, TypedRoundTripsInMemory) {
    auto mem = std::make_shared<MemoryPrefsBackend>();
    PreferenceStore::SetBackend(mem);
    std::vector<std::pair<std::string, PrefValue>> writes;
    auto watch = PreferenceStore::onWrite().Connect(
        [&](const std::string& k, const PrefValue& v) { writes.emplace_back(k, v); });

    EXPECT_FALSE(PreferenceStore::HasKey("Coin"));
    EXPECT_EQ(PreferenceStore::GetInt("Coin", 7), 7);
    PreferenceStore::SetInt("Coin", 50);
    PreferenceStore::SetFloat("percentGift", 0.2f);
    PreferenceStore::SetString("PD", "{\"a\":1}");
    EXPECT_TRUE(PreferenceStore::HasKey("Coin"));
    EXPECT_EQ(PreferenceStore::GetInt("Coin"), 50);
    EXPECT_EQ(PreferenceStore::GetFloat("percentGift"), 0.2f);
    EXPECT_EQ(PreferenceStore::GetString("PD"), "{\"a\":1}");
    // A key read as another type than it was stored gives the default; its value is
    // kept aside (and stored) rather than left for the next write to destroy.
    EXPECT_EQ(PreferenceStore::GetInt("PD", -1), -1);
    EXPECT_FALSE(PreferenceStore::HasKey("PD"));
    EXPECT_EQ(PreferenceStore::GetString("PD.corrupt"), "{\"a\":1}");
    // Three sets make three saves, and the mistyped read of "PD" makes the fourth by storing its
    // value under "PD.corrupt".
    EXPECT_EQ(mem->saves, 4);
    // Setting the value aside is saved but not announced, so the watcher has seen just the three
    // sets.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].first, "percentGift");
    EXPECT_EQ(std::get<float>(writes[1].second), 0.2f);

    PreferenceStore::DeleteKey("Coin");
    EXPECT_FALSE(PreferenceStore::HasKey("Coin"));
    watch.Reset();
    PreferenceStore::SetBackend(nullptr);
}

// A batch reaches the backend as one save, nested batches included, and its
// writes are announced only once they are stored.
TEST(Prefs, BatchIsOneSave) {
    auto mem = std::make_shared<MemoryPrefsBackend>();
    PreferenceStore::SetBackend(mem);
    std::vector<std::string> announced;
    auto watch = PreferenceStore::onWrite().Connect([&](const std::string& k, const PrefValue&) {
        // Looks into the backend at the moment of the announcement, which is what proves that
        // saving comes first.
        announced.push_back(k + (mem->values.count(k) ? " stored" : " missing"));
    });
    {
        PreferenceStore::Batch outer;
        PreferenceStore::SetInt("Coin", 1500);
        {
            PreferenceStore::Batch inner;
            PreferenceStore::SetString("PD", "skin1");
        }
        EXPECT_EQ(mem->saves, 0) << "the inner batch saved early";
        EXPECT_EQ(PreferenceStore::GetInt("Coin"), 1500);  // reads see the batch at once
        // Set and deleted within the batch: the key never reaches the backend, yet its write is
        // still announced, hence "gone missing" below.
        PreferenceStore::SetInt("gone", 1);
        PreferenceStore::DeleteKey("gone");
        EXPECT_TRUE(mem->values.empty());
        EXPECT_TRUE(announced.empty());
    }
    EXPECT_EQ(mem->saves, 1);
    EXPECT_EQ(mem->values.size(), 2u);
    EXPECT_EQ(announced, (std::vector<std::string>{"Coin stored", "PD stored", "gone missing"}));
    { PreferenceStore::Batch empty; }
    EXPECT_EQ(mem->saves, 1) << "a batch with no write saved";
    watch.Reset();
    PreferenceStore::SetBackend(nullptr);
}

TEST_F(PrefsFileTest, EveryWriteIsSeenByAFreshBackend) {
    // Values that a careless text round trip would change: fractions with no exact binary form,
    // the extremes of the range, a subnormal, negative zero, and infinities and NaN, for which
    // JSON has no number.
    const float awkward[] = {0.1f,
                             1.0f / 3.0f,
                             3.4028235e38f,
                             1.17549435e-38f,
                             -0.0f,
                             123456.789f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             1e-45f};
    PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path));
    PreferenceStore::SetInt("levelUnlock", 3);
    PreferenceStore::SetInt("min", INT32_MIN);
    PreferenceStore::SetString("PD", "quote \" and ünïcode\n");
    for (size_t i = 0; i < std::size(awkward); ++i)
        PreferenceStore::SetFloat("f" + std::to_string(i), awkward[i]);

    // No flush or shutdown step: a second reader sees each value as written, bit for bit.
    auto values = FilePrefsBackend(path).Load();
    EXPECT_EQ(std::get<int>(values.at("levelUnlock")), 3);
    EXPECT_EQ(std::get<int>(values.at("min")), INT32_MIN);
    EXPECT_EQ(std::get<std::string>(values.at("PD")), "quote \" and ünïcode\n");
    for (size_t i = 0; i < std::size(awkward); ++i) {
        float got = std::get<float>(values.at("f" + std::to_string(i)));
        // Compares bytes because `==` would fail for NaN, which never equals itself, and would let
        // -0.0f come back as 0.0f.
        EXPECT_EQ(std::memcmp(&got, &awkward[i], sizeof got), 0) << i;
    }
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(warnings.empty());
}

// A string is any bytes, not only text: JSON cannot carry bytes that are not
// UTF-8, and writing them must neither throw nor change them.
TEST_F(PrefsFileTest, StringsThatAreNotUtf8SurviveTheFile) {
    // The explicit lengths matter: built from a bare literal, the second string would end at its
    // zero byte and hold "ok" instead of four bytes. The last one is a UTF-8 lead byte with
    // nothing after it.
    const std::string bytes[] = {std::string("\xff\xfe", 2), std::string("ok\0\x80", 4), "x", "\xc3"};
    PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path));
    for (size_t i = 0; i < std::size(bytes); ++i)
        EXPECT_NO_THROW(PreferenceStore::SetString("s" + std::to_string(i), bytes[i])) << i;
    PreferenceStore::SetString("plain", "\xc3\xbc");
    // A key JSON cannot name is refused with an error; the other values still reach the file.
    EXPECT_NO_THROW(PreferenceStore::SetInt("\xff", 1));
    auto values = FilePrefsBackend(path).Load();
    for (size_t i = 0; i < std::size(bytes); ++i)
        EXPECT_EQ(std::get<std::string>(values.at("s" + std::to_string(i))), bytes[i]) << i;
    EXPECT_EQ(std::get<std::string>(values.at("plain")), "\xc3\xbc");
    EXPECT_EQ(values.count("\xff"), 0u);
    // Looks at the raw file, since a load would give the same string back even if valid UTF-8 had
    // been stored in an encoded form.
    EXPECT_NE(Read(path).find("\"s\": \"\xc3\xbc\""), std::string::npos) << "text stays readable in the file";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PrefsFileTest, DamagedFileIsMovedAsideAndStoreStartsFromDefaults) {
    // 40 characters long, so the truncated case keeps the first 20, which include the whole "Coin"
    // entry. Coin must still read as absent: a damaged file is rejected as a whole, not salvaged
    // entry by entry.
    const std::string good = R"({"Coin": {"i": 50}, "isSound": {"i": 1}})";
    struct Case {
        const char* what;
        std::string text;
    };
    // The last two cases are valid JSON whose numbers do not fit an int. 18446744073709551615 is
    // 2^64 - 1, which becomes -1 when converted to a signed 64-bit value and would then pass a
    // range check.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"garbled", std::string("\x00\xff\x13garbage{{", 12)},
        {"top level not an object", "[1, 2, 3]"},
        {"value of the wrong type", R"({"Coin": {"i": "fifty"}})"},
        {"untagged value", R"({"Coin": 50})"},
        {"int out of range", R"({"Coin": {"i": 99999999999}})"},
        {"unsigned that wraps to -1", R"({"Coin": {"i": 18446744073709551615}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copy made by the previous case, so that the count of one below belongs to
        // this case alone.
        for (auto& p : CorruptCopies()) fs::remove(p);
        warnings.clear();
        WriteFile(path, c.text);

        PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path));
        EXPECT_FALSE(PreferenceStore::HasKey("Coin"));
        EXPECT_EQ(PreferenceStore::GetInt("Coin", 0), 0);

        auto copies = CorruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        // The damaged bytes are kept exactly as they were, so nothing is lost by starting from
        // defaults.
        EXPECT_EQ(Read(copies[0].string()), c.text);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(path), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(copies[0].string()), std::string::npos) << warnings[0];

        // The store goes on working and writes a good file again.
        PreferenceStore::SetInt("Coin", 5);
        EXPECT_EQ(std::get<int>(FilePrefsBackend(path).Load().at("Coin")), 5);
    }
}

TEST_F(PrefsFileTest, LeftoverTemporaryFileNeverReplacesTheGoodOne) {
    std::string error;
    // This backend is a temporary and is gone by the end of the statement, before the store opens
    // its own on the same path.
    ASSERT_TRUE(FilePrefsBackend(path).Save({{"Coin", 50}}, error)) << error;
    // Writes that died half-way leave their temporary files behind (older builds used one fixed name).
    const std::string leftover = (dir / ".prefs.json.tmpAb12Cd").string();
    // Holds 9 where the good file holds 50 and is cut off as well, so picking it up would show as
    // a wrong value or as a corrupt copy.
    WriteFile(leftover, R"({"Coin": {"i": 9)");
    WriteFile(path + ".tmp", R"({"Coin": {"i": 9)");

    PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(path));
    EXPECT_EQ(PreferenceStore::GetInt("Coin"), 50);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // Leftovers are swept silently: they do not count as damage to the store, so there is neither
    // a copy nor a warning.
    EXPECT_TRUE(CorruptCopies().empty());
    EXPECT_TRUE(warnings.empty());
}

TEST(Prefs, DataDirFollowsOverrideThenEnvironment) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the `setenv` calls below may invalidate the pointer from `getenv`.
    // After that `oldXdg` only tells whether the variable was set.
    std::string savedXdg = oldXdg ? oldXdg : "";
    SetUserDataDir("/tmp/run42");
    EXPECT_EQ(FilePrefsBackend::DefaultPath(), "/tmp/run42/prefs.json");
    SetUserDataDir("");
    ::setenv("STACKWAY_DATA_DIR", "/tmp/envdir", 1);
    EXPECT_EQ(UserDataDir(), "/tmp/envdir");
    ::unsetenv("STACKWAY_DATA_DIR");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    // The XDG directory is shared between applications, so "stackway" is appended to it, whereas
    // STACKWAY_DATA_DIR is used as it stands.
    EXPECT_EQ(UserDataDir(), "/tmp/xdg/stackway");
    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was unset is unset again rather than left empty.
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
