// The analytics SDK stand-in: an asynchronous check of the SDK's dependencies
// that completes on a worker thread (or, where there are no threads, from Pump()
// on the main loop), predefined events, and the default application object.
// Events are appended as JSON lines to a local file (or to the sink the platform
// installs, browser storage on the web) and are never sent anywhere.
// Every function may be called from any thread.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/callback.h"

namespace sw::analytics {

// Available is the first value (0); every other one is a kind of failure.
enum class DependencyStatus { Available, Missing, Outdated, Disabled, Unknown };
// "Available", "Missing", ...
const char* DependencyStatusName(DependencyStatus s);

// The predefined level-start event.
inline constexpr const char* kEventLevelStart = "level_start";

// The events file moves to "<file>.1" (replacing an older one) once it holds this much.
inline constexpr long kMaxEventsBytes = 1 << 20;

struct Settings {
    std::string eventsFile;                       // JSON lines appended here; empty: only the sink, if any
    std::optional<DependencyStatus> checkResult;  // what every check reports; unset: Available
    bool mainLoop = false;                        // complete checks from Pump() instead of a worker thread
    double checkSeconds = 0.05;                   // how long a check takes
};

// A check in progress. The continuation runs once, on the thread that completes
// the check; attached after completion, it runs at once on the caller's thread.
class PendingCheck {
public:
    void ContinueWith(sw::Callback<void(DependencyStatus)> continuation);
    bool IsCompleted() const;
    DependencyStatus Result() const;  // Unknown while pending

    // SDK side.
    void Complete(DependencyStatus status);

private:
    mutable std::mutex mutex_;
    bool done_ = false;
    DependencyStatus status_ = DependencyStatus::Unknown;
    sw::Callback<void(DependencyStatus)> continuation_;
};

// The application object the SDK keeps; made by DefaultInstance on first use.
struct App {
    std::string name = "[DEFAULT]";
};

class Analytics {
public:
    // Replaces the settings and forgets the events and the default application;
    // waits for the checks in flight first (as Shutdown).
    static void Configure(const Settings& settings);
    // Waits for every check in flight; main-loop checks not yet due are dropped.
    static void Shutdown();

    static std::shared_ptr<PendingCheck> CheckAndFixDependenciesAsync();
    static void LogEvent(const std::string& name);
    static App& DefaultInstance();
    static bool HasDefaultInstance();

    // Main-loop checks: completes those whose time has come.
    static void Pump();
    // Real seconds until the next main-loop check completes (infinity when none waits).
    static double SecondsUntilDue();
    // Where event lines go besides the file (the web's browser storage).
    static void SetSink(sw::Callback<void(const std::string& line)> sink);
    // Events logged since Configure, oldest first (tests).
    static std::vector<std::string> LoggedEvents();
};

}  // namespace sw::analytics
