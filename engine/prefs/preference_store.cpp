// The preference store's table and its file backend. The whole table is
// rewritten on every Set: it holds a handful of keys, and a full rewrite
// through rename is the simplest way to never leave a torn file behind.
#include "engine/prefs/preference_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/io/json.h"
#include "engine/io/json_depth.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using json = Json;

struct Store {
    std::shared_ptr<PrefsBackend> backend;
    std::map<std::string, PrefValue> values;
    std::string lastError;  // of the last save; logged when it first appears
    Signal<const std::string&, const PrefValue&> written;
    Signal<const std::string&> saveFailed;
    int batchDepth = 0;
    bool batchDirty = false;
    std::vector<std::pair<std::string, PrefValue>> batchWrites;  // announced when the batch is stored
};

Store& TheStore() {
    Store& s = Services::Current().Get<Store>();
    if (!s.backend) s.backend = std::make_shared<MemoryPrefsBackend>();
    return s;
}

struct DataDir {
    std::string dir;
};
std::string& DataDirOverride() {
    return Services::Current().Get<DataDir>().dir;
}

bool SaveTable(Store& s) {
    if (s.batchDepth > 0) {
        s.batchDirty = true;
        return true;
    }
    std::string error;
    if (s.backend->Save(s.values, error)) {
        s.lastError.clear();
        return true;
    }
    if (error.empty()) error = "the preference backend refused the write";
    // A full disk or a read-only folder fails every write alike: one line says it.
    if (error != s.lastError) Log::Error("Preferences not saved: {0}", error);
    s.lastError = error;
    PreferenceStore::ReportFailure(error);
    return false;
}

bool Write(const std::string& key, PrefValue value) {
    Store& s = TheStore();
    s.values[key] = value;
    const bool saved = SaveTable(s);
    if (s.batchDepth > 0)
        s.batchWrites.emplace_back(key, std::move(value));
    else
        s.written.Emit(key, value);
    return saved;
}

const char* KindName(const PrefValue& v) {
    return std::holds_alternative<int>(v)     ? "an int"
           : std::holds_alternative<float>(v) ? "a float"
                                              : "a string";
}

// A value of another kind than the one asked for was not written by this game:
// it moves to "<key>.corrupt" (or the next free ".corrupt.N"), so the next save
// cannot destroy it, and the key reads as absent from then on.
template <class T>
T Read(const std::string& key, const T& defaultValue) {
    Store& s = TheStore();
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    std::string aside = key + ".corrupt";
    for (int n = 2; s.values.count(aside); ++n) aside = key + ".corrupt." + std::to_string(n);
    const PrefValue wanted = T{};
    Log::Warning("Preference \"{0}\" holds {1} where {2} is read; kept as \"{3}\", reading the default", key,
                 KindName(it->second), KindName(wanted), aside);
    s.values[aside] = std::move(it->second);
    s.values.erase(key);
    SaveTable(s);
    return defaultValue;
}

// One lock per file and process: backends of the same file in one process
// share it, and it is released with the last of them (or when the process dies).
struct HeldLock {
    int fd = -1;
    int users = 0;
    pid_t owner = 0;  // a forked child inherits the table, not the right to write
};
std::map<std::string, HeldLock>& HeldLocks() {
    // Never destroyed: the store's backend is released during static destruction, after this would be.
    static auto* locks = new std::map<std::string, HeldLock>;
    return *locks;
}

// Well-formed UTF-8, the only bytes a JSON string can carry (no overlong
// forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& s) {
    for (size_t i = 0, len = 0; i < s.size(); i += len)
        if (!(len = Utf8SequenceAt(s, i))) return false;
    return true;
}

std::string ToHex(const std::string& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool FromHex(const std::string& hex, std::string& out) {
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int a = digit(hex[i]), b = digit(hex[i + 1]);
        if (a < 0 || b < 0) return false;
        out += static_cast<char>(a * 16 + b);
    }
    return true;
}

// Parses the typed table; an empty string means success.
std::string ParseTable(const std::string& text, std::map<std::string, PrefValue>& out) {
    if (std::string deep = JsonNestingProblem(text); !deep.empty()) return deep;
    json doc = json::parse(text);
    if (doc.is_discarded()) return "not valid JSON";
    if (!doc.is_object()) return "the top level is not an object";
    for (auto& [key, entry] : doc.items()) {
        if (!entry.is_object() || entry.size() != 1)
            return "key \"" + key + "\": expected {\"i\"|\"f\"|\"s\": value}";
        auto it = entry.begin();
        const std::string& tag = it.key();
        const json& v = it.value();
        bool fitsInt = v.is_number_unsigned() ? v.get<uint64_t>() <= INT32_MAX
                                              : v.is_number_integer() && v.get<int64_t>() >= INT32_MIN &&
                                                    v.get<int64_t>() <= INT32_MAX;
        if (tag == "i" && fitsInt)
            out[key] = static_cast<int>(v.get<int64_t>());
        else if (tag == "f" && v.is_number())
            out[key] = static_cast<float>(v.get<double>());
        else if (tag == "f" && (v == "nan" || v == "inf" || v == "-inf"))
            out[key] = v == "nan"   ? std::numeric_limits<float>::quiet_NaN()
                       : v == "inf" ? std::numeric_limits<float>::infinity()
                                    : -std::numeric_limits<float>::infinity();
        else if (tag == "s" && v.is_string())
            out[key] = v.get<std::string>();
        else if (std::string bytes; tag == "x" && v.is_string() && FromHex(v.get<std::string>(), bytes))
            out[key] = std::move(bytes);
        else
            return "key \"" + key + "\": bad value for tag \"" + tag + "\"";
    }
    return {};
}

}  // namespace

void SetUserDataDir(const std::string& dir) {
    DataDirOverride() = dir;
}

std::string UserDataDir() {
    if (!DataDirOverride().empty()) return DataDirOverride();
    if (const char* d = std::getenv("STACKWAY_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/stackway";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/stackway";
    return ".";
}

FilePrefsBackend::FilePrefsBackend(std::string path, FileOps& ops) : path_(std::move(path)), ops_(ops) {}

FilePrefsBackend::~FilePrefsBackend() {
    if (!locked_) return;
    auto& locks = HeldLocks();
    auto it = locks.find(path_ + ".lock");
    if (it != locks.end() && it->second.owner == ::getpid() && --it->second.users == 0) {
        ::close(it->second.fd);  // releases the flock
        locks.erase(it);
    }
}

std::string FilePrefsBackend::DefaultPath() {
    return UserDataDir() + "/prefs.json";
}

bool FilePrefsBackend::Lock() {
    if (locked_) return true;
    const std::string lockPath = path_ + ".lock";
    auto& locks = HeldLocks();
    if (auto it = locks.find(lockPath); it != locks.end()) {
        if (it->second.owner == ::getpid()) {
            ++it->second.users;
            return locked_ = true;
        }
        ::close(it->second.fd);
        locks.erase(it);
    }
    // Non-blocking: a FIFO in its place must not hang the start.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        const int why = errno;
        if (fd >= 0) ::close(fd);
        // A read-only folder: nothing can be saved there anyway, and each save says so.
        if (fd < 0 && (why == EACCES || why == EROFS || why == EPERM)) return true;
        Log::Warning(
            "Preference lock {0} {1}; saving without it, so a second Stackway process on the same "
            "data could overwrite this one's progress",
            lockPath,
            fd < 0 ? std::string("cannot be opened: ") + std::strerror(why)
                   : std::string("is not a regular file"));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    locks[lockPath] = {fd, 1, ::getpid()};
    return locked_ = true;
}

std::map<std::string, PrefValue> FilePrefsBackend::Load() {
    std::map<std::string, PrefValue> values;
    std::error_code ec;
    const fs::path target(path_);
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::create_directories(dir, ec);

    readOnly_ = !Lock();
    if (readOnly_) {
        Log::Warning(
            "Preference file {0} is in use by another Stackway process: this one reads it and saves nothing",
            path_);
    } else {
        // A temporary file is only ever a write that did not finish: the file it
        // was meant to replace is still the last good one. Only the lock holder
        // sweeps, so a live writer's file is never taken from under it.
        const std::string prefix = fs::path(AtomicTempPrefix(path_)).filename().string();
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(prefix, 0) == 0 && it->is_regular_file(ec)) fs::remove(it->path(), ec);
        }
        if (fs::is_regular_file(path_ + ".tmp", ec))
            fs::remove(path_ + ".tmp", ec);  // older builds' fixed name
    }

    std::string problem;
    // Non-blocking, so a FIFO in the file's place cannot hang the start.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return values;
        problem = std::string("cannot be read: ") + std::strerror(errno);
    } else {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            problem = std::string("cannot be read: ") + std::strerror(errno);
        } else if (!S_ISREG(st.st_mode)) {
            problem = "is not a regular file";
        } else {
            std::string text;
            char buf[8192];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    problem = std::string("cannot be read: ") + std::strerror(errno);
                    break;
                }
                if (n == 0) break;
                text.append(buf, static_cast<size_t>(n));
            }
            if (problem.empty()) problem = ParseTable(text, values);
        }
        ::close(fd);
    }
    if (problem.empty()) return values;

    values.clear();
    if (readOnly_) {
        // The other process owns the file; moving it aside would take it from under it.
        Log::Warning("Preference file {0} {1}; starting from defaults", path_, problem);
        return values;
    }
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = path_ + ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
    fs::rename(path_, aside, ec);
    if (ec)
        Log::Warning("Preference file {0} {1}; could not move it aside ({2}); starting from defaults", path_,
                     problem, ec.message());
    else
        Log::Warning("Preference file {0} {1}; kept as {2}, starting from defaults", path_, problem, aside);
    return values;
}

std::string EncodePrefsTable(const std::map<std::string, PrefValue>& values, const std::string& where) {
    json doc = json::object();
    for (const auto& [key, v] : values) {
        if (!IsUtf8(key)) {
            // JSON cannot name it; writing it anyway would throw and lose every other value.
            Log::Error("Preferences {0}: key \"{1}\" is not UTF-8 text and is not saved", where, ToHex(key));
            continue;
        }
        if (auto* i = std::get_if<int>(&v)) doc[key] = {{"i", *i}};
        // A float widened to double prints with enough digits to come back bit-exact.
        else if (auto* f = std::get_if<float>(&v)) {
            // JSON has no NaN or infinity; written as numbers they would come back as null
            // and the whole file would read as damaged.
            if (std::isnan(*f))
                doc[key] = {{"f", "nan"}};
            else if (std::isinf(*f))
                doc[key] = {{"f", *f > 0 ? "inf" : "-inf"}};
            else
                doc[key] = {{"f", static_cast<double>(*f)}};
        }
        // Strings may hold any bytes; those JSON cannot carry go as hex.
        else if (const auto& str = std::get<std::string>(v); IsUtf8(str))
            doc[key] = {{"s", str}};
        else
            doc[key] = {{"x", ToHex(str)}};
    }
    return doc.dump(1) + "\n";
}

std::string DecodePrefsTable(const std::string& text, std::map<std::string, PrefValue>& out) {
    return ParseTable(text, out);
}

bool FilePrefsBackend::Save(const std::map<std::string, PrefValue>& values, std::string& error) {
    if (readOnly_) {
        error = path_ + ": in use by another Stackway process; not saved";
        return false;
    }
    return WriteFileAtomic(path_, EncodePrefsTable(values, path_), error, ops_);
}

void PreferenceStore::SetBackend(std::shared_ptr<PrefsBackend> backend) {
    Store& s = TheStore();
    s.backend = backend ? std::move(backend) : std::make_shared<MemoryPrefsBackend>();
    s.values = s.backend->Load();
    s.lastError.clear();
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) {
    return Read<int>(key, defaultValue);
}
float PreferenceStore::GetFloat(const std::string& key, float defaultValue) {
    return Read<float>(key, defaultValue);
}
std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
    return Read<std::string>(key, defaultValue);
}

bool PreferenceStore::SetInt(const std::string& key, int value) {
    return Write(key, value);
}
bool PreferenceStore::SetFloat(const std::string& key, float value) {
    return Write(key, value);
}
bool PreferenceStore::SetString(const std::string& key, const std::string& value) {
    return Write(key, value);
}

bool PreferenceStore::HasKey(const std::string& key) {
    return TheStore().values.count(key) != 0;
}

bool PreferenceStore::DeleteKey(const std::string& key) {
    Store& s = TheStore();
    return !s.values.erase(key) || SaveTable(s);
}

bool PreferenceStore::DeleteAll() {
    Store& s = TheStore();
    s.values.clear();
    return SaveTable(s);
}

PreferenceStore::Batch::Batch() {
    ++TheStore().batchDepth;
}

PreferenceStore::Batch::~Batch() {
    Store& s = TheStore();
    if (--s.batchDepth > 0 || !s.batchDirty) return;
    s.batchDirty = false;
    SaveTable(s);
    auto writes = std::move(s.batchWrites);
    s.batchWrites.clear();
    for (const auto& [key, value] : writes) s.written.Emit(key, value);
}

const std::string& PreferenceStore::LastSaveError() {
    return TheStore().lastError;
}

Signal<const std::string&, const PrefValue&>& PreferenceStore::onWrite() {
    return TheStore().written;
}
Signal<const std::string&>& PreferenceStore::onSaveFailed() {
    return TheStore().saveFailed;
}
void PreferenceStore::ReportFailure(const std::string& where) {
    TheStore().saveFailed.Emit(where);
}

}  // namespace sw
