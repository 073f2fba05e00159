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
#include "engine/io/file_ops.h"

namespace sw {

using PrefValue = std::variant<int, float, std::string>;

// Where the values live. Save receives the whole table; it must be atomic, and
// on failure leave the last saved table in place and say why in `error`.
class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;
    virtual std::map<std::string, PrefValue> Load() = 0;
    virtual bool Save(const std::map<std::string, PrefValue>& values, std::string& error) = 0;
};

class MemoryPrefsBackend : public PrefsBackend {
public:
    std::map<std::string, PrefValue> Load() override { return values; }
    bool Save(const std::map<std::string, PrefValue>& v, std::string&) override {
        values = v;
        ++saves;
        return true;
    }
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
// a string that is not UTF-8 is written as hex, {"x": "ff00"}), replaced whole
// by WriteFileAtomic on every save.
// An unreadable file (or something that is not a regular file in its place) is
// moved aside (".corrupt-<time>") with a warning, and the store starts from
// defaults; leftover temporary files are swept away.
// Load takes an advisory lock ("<path>.lock"): a second process on the same
// file reads it but saves nothing (each save fails with a clear error), so two
// games never overwrite each other's progress.
class FilePrefsBackend : public PrefsBackend {
public:
    explicit FilePrefsBackend(std::string path, FileOps& ops = SystemFileOps());
    ~FilePrefsBackend() override;
    FilePrefsBackend(const FilePrefsBackend&) = delete;
    FilePrefsBackend& operator=(const FilePrefsBackend&) = delete;
    std::map<std::string, PrefValue> Load() override;
    bool Save(const std::map<std::string, PrefValue>& values, std::string& error) override;
    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }  // another process holds the lock
    static std::string DefaultPath();            // UserDataDir() + "/prefs.json"

private:
    bool Lock();
    std::string path_;
    FileOps& ops_;
    bool locked_ = false;
    bool readOnly_ = false;
};

class PreferenceStore {
public:
    // Installs the backend and loads its values; without one, values live in memory.
    // Getters return the default for a missing key. A key stored with another type
    // is moved to "<key>.corrupt" with a warning (never lost), then reads as missing.
    // Every Set and Delete hands the whole table to the backend before returning,
    // and returns false when it could not be stored: the value holds for this run,
    // the medium keeps the last table that was stored, and the error is logged once
    // (repeats of the same error stay quiet until a save succeeds).
    static void SetBackend(std::shared_ptr<PrefsBackend> backend);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static bool DeleteKey(const std::string& key);
    static bool DeleteAll();

    // The writes made while a batch lives reach the backend as one save when the
    // outermost batch ends, so a player's action is stored whole or not at all.
    // Inside it, Set and Delete return true; the values read back at once, and
    // onWrite fires for each once the batch is stored.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
    // Why the last save failed; empty once one succeeds.
    static const std::string& LastSaveError();

    // Emitted after every write has reached the backend (the trace records them).
    static Signal<const std::string&, const PrefValue&>& onWrite();
    // Emitted for every save a backend could not make durable, after it logged why;
    // `where` names the medium (the file, the browser storage key).
    static Signal<const std::string&>& onSaveFailed();
    static void ReportFailure(const std::string& where);
};

}  // namespace sw
