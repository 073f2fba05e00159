// Application state and the hooks a platform installs.
#include "engine/core/application.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"

namespace sw {

namespace {
// Holds the application-wide flags, last URL and URL opener in one AppState, which the static
// Application methods reach through State(). Setters write it, getters read it back, and pause and
// focus changes are also passed on to the current Engine.
struct AppState {
    bool runInBackground = false;
    bool quit = false;
    bool focused = true;
    bool paused = false;
    bool reduceMotion = false;
    std::string lastUrl;
    Callback<void(const std::string&)> opener;
};
AppState& State() {
    return Services::Current().Get<AppState>();
}
}  // namespace

void Application::OpenURL(const std::string& url) {
    // Recorded before the opener runs, so lastOpenedUrl() already gives this URL inside it.
    State().lastUrl = url;
    if (State().opener) {
        State().opener(url);
    } else {
        Log::Info("OpenURL: {0}", url);
    }
}

bool Application::runInBackground() {
    return State().runInBackground;
}
void Application::SetRunInBackground(bool on) {
    State().runInBackground = on;
}
void Application::Quit() {
    // Only raises the flag; Reset is what lowers it again.
    State().quit = true;
}
bool Application::quitRequested() {
    return State().quit;
}
bool Application::isFocused() {
    return State().focused;
}
bool Application::isPaused() {
    return State().paused;
}
bool Application::reduceMotion() {
    return State().reduceMotion;
}
void Application::SetReduceMotion(bool on) {
    State().reduceMotion = on;
}
void Application::SetUrlOpener(Callback<void(const std::string&)> opener) {
    // An empty callback brings back the logging fallback in OpenURL.
    State().opener = std::move(opener);
}
std::string Application::WebAddressOf(const std::string& url) {
    const std::string scheme = kStoreScheme;
    // Searching backwards from position 0 makes this a prefix test: kStoreScheme followed by "abc"
    // gives kStoreWebPage followed by "abc".
    if (url.rfind(scheme, 0) != 0) return url;
    return kStoreWebPage + url.substr(scheme.size());
}
const std::string& Application::lastOpenedUrl() {
    return State().lastUrl;
}

void Application::NotifyPause(bool paused) {
    State().paused = paused;
    // Engine::Current() aborts when no Engine exists, hence the check; the flag is already set
    // when behaviours hear of it.
    if (Engine::HasCurrent()) Engine::Current().SendApplicationPause(paused);
}

void Application::NotifyFocus(bool focused) {
    State().focused = focused;
    if (Engine::HasCurrent()) Engine::Current().SendApplicationFocus(focused);
}

void Application::Reset() {
    // Also destroys the installed opener; behaviours get no pause or focus call.
    State() = AppState{};
}

}  // namespace sw
