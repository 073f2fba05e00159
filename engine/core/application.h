// The application: URLs, run-in-background, quit, and the platform hooks behind them.
#pragma once
#include <string>

#include "engine/core/callback.h"

namespace sw {

class Application {
public:
    // Opens in the user's browser; never through a shell. The platform decides how.
    static void OpenURL(const std::string& url);
    static bool runInBackground();
    static void SetRunInBackground(bool on);
    static void Quit();
    static bool quitRequested();
    static bool isFocused();
    static bool isPaused();
    // The player asked for less motion (the system setting): no confetti, no shakes.
    static bool reduceMotion();
    static void SetReduceMotion(bool on);

    // Platform side: how URLs are opened (default: record and log), and notifications.
    static void SetUrlOpener(Callback<void(const std::string&)> opener);
    static void NotifyPause(bool paused);   // forwards OnApplicationPause to every Behaviour
    static void NotifyFocus(bool focused);  // forwards OnApplicationFocus to every Behaviour
    static const std::string& lastOpenedUrl();
    // What a front end without an app store opens for `url`: a store link
    // ("market://details?id=ID") becomes the same page on the web, kStoreWebPage
    // followed by ID; anything else is returned as it is.
    static constexpr const char* kStoreScheme = "market://details?id=";
    static constexpr const char* kStoreWebPage = "https://stackway.app/store/details?id=";
    static std::string WebAddressOf(const std::string& url);
    // Back to the start-up state (flags, opener, last URL); for tests and runners.
    static void Reset();
};

}  // namespace sw
