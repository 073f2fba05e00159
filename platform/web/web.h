// The web front end (Emscripten): a WebGL 1 canvas, the browser's frame
// callback running the shared frame body, touch, mouse and keys into
// sw::Input, OpenAL (Web Audio) resumed by the first gesture, and the
// preference store in localStorage.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/prefs/preference_store.h"

namespace sw {

struct WebOptions {
    std::string assetRoot = "/assets";  // mounted by --preload-file
    std::string fontPath = "/fonts/Comfortaa-Bold.sdf";
    std::string canvas = "#canvas";
    std::string storageKey = "stackway.prefs";
    std::string analyticsKey = "stackway.analytics";  // the analytics events, JSON lines
    std::string ads;  // the simulated ad network (admediation::ParseAdsSpec); ?ads=SETTINGS
};

// The store as one JSON document in localStorage; the browser is asked to keep it
// (navigator.storage.persist), since some evict a site's storage after days unvisited.
class LocalStoragePrefsBackend : public PrefsBackend {
public:
    explicit LocalStoragePrefsBackend(std::string key) : key_(std::move(key)) {}
    std::map<std::string, PrefValue> Load() override;
    void Save(const std::map<std::string, PrefValue>& values) override;

private:
    std::string key_;
};

// The value of `name` in the page's query string (?level=3), or "" when absent.
std::string UrlQueryParam(const std::string& name);

// Sets everything up, calls buildGame, and hands the loop to the browser; returns at once.
int RunWeb(const WebOptions& options, const std::function<void()>& buildGame);

}  // namespace sw
