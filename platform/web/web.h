// The web backend (Emscripten): a WebGL 1 canvas, the browser's frame callback
// running the shared FrameStep, touch, mouse and keys into sw::Input, Web Audio
// resumed by the first gesture, and the preference store in
// localStorage. The page's query string carries the shared flags
// (?level=3&data=e2e&seed=2); data=NAME keeps the store under its own key.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/prefs/preference_store.h"

namespace sw {

struct WebOptions {
    std::string fontPath = "/fonts/Comfortaa-Bold.sdf";
    std::string canvas = "#canvas";
    std::string storageKey = "stackway.prefs";
    std::string analyticsKey = "stackway.analytics";  // the analytics events, JSON lines
};

// The store as one JSON document in localStorage; the browser is asked to keep it
// (navigator.storage.persist), since some evict a site's storage after days unvisited.
class LocalStoragePrefsBackend : public PrefsBackend {
public:
    explicit LocalStoragePrefsBackend(std::string key) : key_(std::move(key)) {}
    std::map<std::string, PrefValue> Load() override;
    bool Save(const std::map<std::string, PrefValue>& values, std::string& error) override;

private:
    std::string key_;
};

// Boots the game on the web backend with the page's flags and hands the loop to the
// browser; returns at once. A failed start is printed and shown on the page.
int RunWeb(const WebOptions& options);

}  // namespace sw
