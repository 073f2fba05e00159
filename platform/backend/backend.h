// The backend contract: what each backend (headless, desktop, web) gives the
// game, the one boot that installs it, and the one frame step they all run.
//
//   contract                 headless              desktop                 web
//   PollInput  input         script commands       GLFW callbacks          html5 callbacks
//   FrameDelta clock         fixed virtual step    real time               the browser's frame time
//   Present    draw data     kept (null renderer)  GL renderer, swap       GL renderer
//   OpenStorage storage      file under the data folder                    localStorage
//   OpenAudio  audio         none (traced)         OpenAL                  Web Audio
//   OpenUrl    URLs          recorded              xdg-open, no shell      a new tab
//   ConfigureSdks SDKs       a thread, virtual     a thread, real time     the main loop, real time
//   BoardSearch hints        frame slices, fixed   a worker thread         frame slices, timed
//   quit       (Quit)        the run ends          the window closes       the loop stops
//
// Boot order: data folder, asset root, engine, storage, audio, URL opener,
// random seed, the SDK stand-ins, trace, the start level, StartGame. Frame order: PollInput, the
// screen and swipe threshold, Engine::Frame(FrameDelta), the draw data read
// from the scenes, Present when it changed, Input::BeginFrame for the next.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/signal.h"
#include "game/assembly/game_start.h"
#include "platform/backend/options.h"
#include "platform/backend/trace.h"
#include "platform/gl/frame_data.h"
#include "platform/gl/scene_reader.h"
#include "sdk/admediation/admediation.h"

namespace sw {

class AudioOutput;
class Engine;
class PrefsBackend;
class TraceHooks;

// The drawing surface in device pixels, and device pixels per density-independent pixel.
// The real time a frame advances, from a clock read in seconds: 1/60 s the first
// time, then the time since the previous frame, at most 0.25 s so a stall (a
// dragged window, a tab in the background) never leaps the game ahead.
class FrameClock {
public:
    double Tick(double now) {
        const double dt = first_ ? 1.0 / 60 : std::min(now - last_, 0.25);
        first_ = false;
        last_ = now;
        return dt;
    }

private:
    double last_ = 0;
    bool first_ = true;
};

struct Surface {
    int width = 720, height = 1280;
    float pixelRatio = 1;
};

class Backend {
public:
    virtual ~Backend() = default;
    // "headless", "desktop", "web": the trace's "front".
    virtual const char* Name() const = 0;

    // Services, asked for once by Boot, in this order. `dataDir` is the folder the
    // store belongs in (--data, a fresh temporary one, or empty for the user's own
    // place); `temporary`: nothing stored needs to outlive the run.
    virtual std::shared_ptr<PrefsBackend> OpenStorage(const std::string& dataDir, bool temporary) = 0;
    // Null: play without sound (the reason already said).
    virtual std::shared_ptr<AudioOutput> OpenAudio() = 0;
    // Only ever called with a link AllowedUrl accepts.
    virtual void OpenUrl(const std::string& url) = 0;
    // The SDK stand-ins (ad network, analytics): how they report on this backend
    // (their own thread or the main loop) and on whose clock. Boot shuts them down.
    virtual void ConfigureSdks(const sw::admediation::NetworkSettings& network, uint64_t seed) = 0;
    // How the board's hint and dead-end search runs. Default: slices of a fixed
    // number of states a frame, the same on every run (the headless backend).
    virtual rules::SearchSettings BoardSearch() const { return {}; }

    // Per frame. PollInput fills sw::Input (pointer, touch, keys) and sends focus and
    // pause changes (Application::NotifyFocus/NotifyPause); false when the user
    // closed the game (the window), which quits.
    virtual bool PollInput() = 0;
    // Seconds since the previous frame: the frame's dt.
    virtual double FrameDelta() = 0;
    virtual Surface surface() const = 0;
    // Shows the frame's draw data; called only when it changed, or when forced.
    virtual void Present(const gl::FrameData& frame, const Surface& surface, double dt) = 0;
    // False: nothing is shown, so the scenes are not read each frame (a headless run
    // at full speed); FrameStep::ReadFrame still reads them on request.
    virtual bool WantsDrawData() const { return true; }
    // The game asked to quit (Application::Quit), or the user did.
    virtual void Quit() {}
    // The trace's (time, frame) of a record made now; default: the engine's real
    // time and frame count.
    virtual std::pair<double, int64_t> TraceClock() const;
};

// What Boot needs beyond the flags.
struct BootSettings {
    std::string exeDir;  // for FindAssets when --assets is absent
    // Where boot messages go, a whole line at a time (default stderr). Text sinks
    // rather than streams, so the web game links no stream code.
    std::function<void(const std::string& text)> err;
    // Where the trace's lines go when set (the browser's console), whatever --trace says.
    std::function<void(const std::string& line)> traceOut;
    // A level start without --data needs no folder: the backend keeps the temporary
    // store in memory (the web), so none is created.
    bool temporaryStoreInMemory = false;
    // False: --data names a store the backend keeps by that name (the web's
    // localStorage), not a folder to make.
    bool dataIsFolder = true;
    // Set to the flag that asks for it ("--autoplay"): without --data the run plays in
    // a temporary store even with no --level, since it would rewrite the player's progress.
    std::string temporaryStoreFor;
    // The services only: the backend starts the game (StartBootedGame) as a later step of
    // a start-up it runs in steps.
    bool startLater = false;
};

// Why a boot failed: the message names what and where; exitCode is 2 for a bad
// flag or file given on the command line, 1 for a game that cannot start.
struct BootError {
    std::string message;
    int exitCode = 1;
};

// Everything a booted game owns; the backend keeps it for the run.
class BootedGame {
public:
    BootedGame();
    ~BootedGame();
    BootedGame(const BootedGame&) = delete;
    BootedGame& operator=(const BootedGame&) = delete;

    std::string dataDir;  // where the store lives ("" = the user's own)
    bool temporaryStore = false;
    // Records go nowhere without --trace.
    Trace& trace() { return *trace_; }

private:
    friend std::unique_ptr<BootedGame> Boot(Backend&, const StartOptions&, const BootSettings&, BootError&);
    friend bool StartBootedGame(BootedGame&, BootError&);
    std::string assets_;
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<AudioOutput> audio_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> traceFile_{nullptr, std::fclose};
    std::unique_ptr<Trace> trace_;
    std::unique_ptr<TraceHooks> hooks_;
    ScopedConnection templateNote_;
    bool sdks_ = false;
};

// A fresh folder under the system's temporary one, for a store that must not be
// the player's own; empty with `error` when none can be made.
std::string MakeTemporaryStore(std::string& error);

// Installs the services in one order and starts the game (the logo scene). Null
// with `error` saying what failed (a missing asset folder, an unwritable data
// folder or trace, build settings that cannot be read); the backend then exits
// with error.exitCode.
std::unique_ptr<BootedGame> Boot(Backend& backend, const StartOptions& options, const BootSettings& settings,
                                 BootError& error);
// Starts the game of a Boot with BootSettings::startLater; false with `error` as Boot's.
bool StartBootedGame(BootedGame& game, BootError& error);

// Longest sleep between frames while idle, for what no timer announces (events
// queued by the SDK stand-ins' threads are drained by the next frame).
constexpr double kIdleWakeSeconds = 0.5;

// The per-frame step every backend runs.
class FrameStep {
public:
    explicit FrameStep(Backend& backend) : backend_(backend) {}

    // One frame (see the order above). True when the frame was presented.
    bool Run(bool force = false);
    // The frame in two halves, for a backend that runs a heavy one as two tasks: Update
    // runs the game and ends the frame's input (events after it belong to the next
    // frame); Draw then presents as Run would. Update's false: no draw data is wanted.
    bool Update();
    bool Draw(bool force = false);
    // Something moves or a timer is close, so the backend should keep calling Run at
    // display rate; otherwise it may sleep until input arrives or a short timeout.
    bool WantsFrames() const;
    // While WantsFrames is false: how long the backend may sleep before the next
    // frame (a routine's timer, an SDK event, at most `longest`); input wakes it sooner.
    double IdleSeconds(double longest = kIdleWakeSeconds) const;
    const gl::FrameData& frame() const { return frame_; }
    // The draw data of the scenes as they are now (read unless this frame already did).
    const gl::FrameData& ReadFrame();
    int64_t frames() const { return frames_; }
    int64_t presented() const { return presented_; }

private:
    bool Advance();
    bool Show(bool force);
    void EndFrame();
    Backend& backend_;
    gl::SceneReader reader_;
    gl::FrameData frame_;
    uint64_t lastHash_ = 0;
    bool changed_ = true;
    int lastW_ = 0, lastH_ = 0;
    int64_t frames_ = 0, presented_ = 0;
    int64_t readAt_ = -1;       // the frame frame_ was read in
    Surface surface_{0, 0, 1};  // the last Advance's
    double dt_ = 0;
};

// The player went away (an iconified or unfocused window, a hidden tab) or came back.
// While away the game stands still: FrameStep gives its clocks no time, its sound is
// paused, and OnApplicationPause tells the game and the ad SDK. `why` goes into the
// log line ("window iconified"). A call that changes nothing does nothing, and
// neither does going away while the game runs in the background (an ad on show;
// tell OnApplicationFocus first, which decides it).
void SetAppPaused(bool paused, const char* why);
bool AppPaused();

// Web links (http, https) and the store link ("market://details?id=..."), with no
// spaces or control characters: nothing that could name a local file or pass an option.
bool AllowedUrl(const std::string& url);

}  // namespace sw
