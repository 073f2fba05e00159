// The persistent key-value store: int, float and string by key.
// Every write is durable when the call returns. The medium is a backend:
// a file on the desktop, browser storage on the web, memory in tests.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/signal.h"

namespace sw {

using PrefValue = std::variant<int, float, std::string>;

// Where the values live. Save receives the whole table; it must be atomic.
class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;
    virtual std::map<std::string, PrefValue> Load() = 0;
    virtual void Save(const std::map<std::string, PrefValue>& values) = 0;
};

class MemoryPrefsBackend : public PrefsBackend {
public:
    std::map<std::string, PrefValue> Load() override { return values; }
    void Save(const std::map<std::string, PrefValue>& v) override { values = v; ++saves; }
    std::map<std::string, PrefValue> values;
    int saves = 0;
};

// Where the user's files live (the preference store, the analytics log):
// SetUserDataDir (the runner's --data DIR), else $STACKWAY_DATA_DIR, else
// $XDG_DATA_HOME/stackway, else ~/.local/share/stackway.
void SetUserDataDir(const std::string& dir);
std::string UserDataDir();

// The typed table as text, shared by the file and browser-storage backends.
// Encode logs (naming `where`) and skips a key JSON cannot carry; Decode returns
// an empty string on success, else what is wrong with the text.
std::string EncodePrefsTable(const std::map<std::string, PrefValue>& values, const std::string& where);
std::string DecodePrefsTable(const std::string& text, std::map<std::string, PrefValue>& out);

// One JSON file of typed entries ({"Coin": {"i": 50}, "vol": {"f": 0.5}, "PD": {"s": "..."}};
// a string that is not UTF-8 is written as hex, {"x": "ff00"}),
// written through a temporary file in the same folder, fsync and rename.
// An unreadable file is moved aside (".corrupt-<time>") with a warning, and the
// store starts from defaults; a leftover temporary file is ignored.
class FilePrefsBackend : public PrefsBackend {
public:
    explicit FilePrefsBackend(std::string path);
    std::map<std::string, PrefValue> Load() override;
    void Save(const std::map<std::string, PrefValue>& values) override;
    const std::string& path() const { return path_; }
    static std::string DefaultPath();  // UserDataDir() + "/prefs.json"

private:
    std::string path_;
};

class PreferenceStore {
public:
    // Installs the backend and loads its values; without one, values live in memory.
    // Getters return the default for a missing key or one stored with another type.
    // Every Set and Delete hands the whole table to the backend before returning.
    static void SetBackend(std::shared_ptr<PrefsBackend> backend);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Emitted after every write has reached the backend (the trace records them).
    static Signal<const std::string&, const PrefValue&>& onWrite();
    // Emitted for every save a backend could not make durable, after it logged why;
    // `where` names the medium (the file, the browser storage key).
    static Signal<const std::string&>& onSaveFailed();
    static void ReportFailure(const std::string& where);
};

}  // namespace sw
