// The preference store's table and its file backend. The whole table is
// rewritten on every Set: it holds a handful of keys, and a full rewrite
// through rename is the simplest way to never leave a torn file behind.
#include "engine/prefs/preference_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct Store {
    std::shared_ptr<PrefsBackend> backend;
    std::map<std::string, PrefValue> values;
    Signal<const std::string&, const PrefValue&> written;
    Signal<const std::string&> saveFailed;
};

Store& TheStore() {
    static Store s;
    if (!s.backend) s.backend = std::make_shared<MemoryPrefsBackend>();
    return s;
}

std::string& DataDirOverride() {
    static std::string dir;
    return dir;
}

void Write(const std::string& key, PrefValue value) {
    Store& s = TheStore();
    s.values[key] = value;
    s.backend->Save(s.values);
    s.written.Emit(key, value);
}

// Well-formed UTF-8, the only bytes a JSON string can carry (no overlong
// forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned b = p[i + k];
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
        }
        i += len;
    }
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
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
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
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return "not valid JSON";
    if (!doc.is_object()) return "the top level is not an object";
    for (auto& [key, entry] : doc.items()) {
        if (!entry.is_object() || entry.size() != 1) return "key \"" + key + "\": expected {\"i\"|\"f\"|\"s\": value}";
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
            out[key] = v == "nan" ? std::numeric_limits<float>::quiet_NaN()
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

bool FsyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void SetUserDataDir(const std::string& dir) { DataDirOverride() = dir; }

std::string UserDataDir() {
    if (!DataDirOverride().empty()) return DataDirOverride();
    if (const char* d = std::getenv("STACKWAY_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/stackway";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/stackway";
    return ".";
}

FilePrefsBackend::FilePrefsBackend(std::string path) : path_(std::move(path)) {}

std::string FilePrefsBackend::DefaultPath() { return UserDataDir() + "/prefs.json"; }

std::map<std::string, PrefValue> FilePrefsBackend::Load() {
    std::map<std::string, PrefValue> values;
    std::error_code ec;
    // A temporary file is only ever a write that did not finish: the file it
    // was meant to replace is still the last good one.
    fs::remove(path_ + ".tmp", ec);
    if (!fs::exists(path_, ec)) return values;

    std::string problem;
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        problem = std::string("cannot be read: ") + std::strerror(errno);
    } else {
        std::stringstream buf;
        buf << in.rdbuf();
        if (in.bad()) problem = "cannot be read";
        else problem = ParseTable(buf.str(), values);
    }
    if (problem.empty()) return values;

    values.clear();
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count();
    std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
    for (int n = 1; fs::exists(aside, ec); ++n) aside = path_ + ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
    fs::rename(path_, aside, ec);
    if (ec)
        Log::Warning("Preference file {0} {1}; could not move it aside ({2}); starting from defaults", path_, problem,
                     ec.message());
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
            if (std::isnan(*f)) doc[key] = {{"f", "nan"}};
            else if (std::isinf(*f)) doc[key] = {{"f", *f > 0 ? "inf" : "-inf"}};
            else doc[key] = {{"f", static_cast<double>(*f)}};
        }
        // Strings may hold any bytes; those JSON cannot carry go as hex.
        else if (const auto& str = std::get<std::string>(v); IsUtf8(str)) doc[key] = {{"s", str}};
        else doc[key] = {{"x", ToHex(str)}};
    }
    return doc.dump(1) + "\n";
}

std::string DecodePrefsTable(const std::string& text, std::map<std::string, PrefValue>& out) {
    return ParseTable(text, out);
}

void FilePrefsBackend::Save(const std::map<std::string, PrefValue>& values) {
    std::string text = EncodePrefsTable(values, path_);

    fs::path target(path_);
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string tmp = path_ + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("Preference file {0} not saved: cannot create {1}: {2}", path_, tmp, std::strerror(errno));
        PreferenceStore::ReportFailure(path_);
        return;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        Log::Error("Preference file {0} not saved: writing {1} failed: {2}", path_, tmp, std::strerror(err));
        ::unlink(tmp.c_str());
        PreferenceStore::ReportFailure(path_);
        return;
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        Log::Error("Preference file {0} not saved: rename failed: {1}", path_, std::strerror(errno));
        ::unlink(tmp.c_str());
        PreferenceStore::ReportFailure(path_);
        return;
    }
    // The rename itself lives in the folder: without this a crash can bring the old file back.
    FsyncPath(dir.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void PreferenceStore::SetBackend(std::shared_ptr<PrefsBackend> backend) {
    Store& s = TheStore();
    s.backend = backend ? std::move(backend) : std::make_shared<MemoryPrefsBackend>();
    s.values = s.backend->Load();
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) {
    auto& v = TheStore().values;
    auto it = v.find(key);
    if (it == v.end()) return defaultValue;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return defaultValue;
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) {
    auto& v = TheStore().values;
    auto it = v.find(key);
    if (it == v.end()) return defaultValue;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return defaultValue;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
    auto& v = TheStore().values;
    auto it = v.find(key);
    if (it == v.end()) return defaultValue;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return defaultValue;
}

void PreferenceStore::SetInt(const std::string& key, int value) { Write(key, value); }
void PreferenceStore::SetFloat(const std::string& key, float value) { Write(key, value); }
void PreferenceStore::SetString(const std::string& key, const std::string& value) { Write(key, value); }

bool PreferenceStore::HasKey(const std::string& key) { return TheStore().values.count(key) != 0; }

void PreferenceStore::DeleteKey(const std::string& key) {
    Store& s = TheStore();
    if (s.values.erase(key)) s.backend->Save(s.values);
}

void PreferenceStore::DeleteAll() {
    Store& s = TheStore();
    s.values.clear();
    s.backend->Save(s.values);
}

Signal<const std::string&, const PrefValue&>& PreferenceStore::onWrite() { return TheStore().written; }
Signal<const std::string&>& PreferenceStore::onSaveFailed() { return TheStore().saveFailed; }
void PreferenceStore::ReportFailure(const std::string& where) { TheStore().saveFailed.Emit(where); }

}  // namespace sw
