// A headless run that can quit and start again from the same data folder, as a
// player closing the app and opening it again would. The trace, the virtual
// clock and the before-frame callbacks carry on across starts, so a script or
// the explorer sees one timeline.
//
// A restart asked for during a frame happens once that frame is done: the
// engine is never torn down under a running frame. Each start boots with the
// run's seed plus the number of starts before it, so a replay of the same
// inputs restarts into the same game.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/headless/runner.h"

namespace sw::headless {

class Session {
public:
    Session(StartOptions start, std::string exeDir, std::ostream& err);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Restarts need a folder that outlives a start: without --data, one is made
    // under the temporary folder and removed with the session. Call before Start.
    bool KeepDataAcrossStarts(std::string& error);
    // Without --data, the run plays in a temporary store, and says it is for this reason.
    void SetTemporaryStoreFor(std::string why) { temporaryStoreFor_ = std::move(why); }
    // Opens the trace and boots the game; false with `failure` set.
    bool Start(BootError& failure);

    // One frame, then the restart asked for during it. False when a restart failed
    // (the reason in failure()).
    bool Step() {
        Frame();
        return RestartIfAsked();
    }
    // The two halves, for a caller that looks at the frame before a restart ends it.
    void Frame() { runner_->Step(); }
    bool RestartIfAsked();
    void RequestRestart() { restartPending_ = true; }
    // The screen's size from the next frame on, kept across restarts.
    void Resize(int width, int height);

    // Called before each frame with the virtual time the frame reaches, counted from the first start.
    void AddBeforeFrame(Callback<void(double frameTime)> fn) { beforeFrame_.push_back(std::move(fn)); }
    // Called after every start, the first included.
    void OnStarted(Callback<void()> fn) { onStarted_.push_back(std::move(fn)); }

    HeadlessRunner& runner() { return *runner_; }
    Trace& trace() { return game_->trace(); }
    const std::string& dataDir() const { return start_.data; }
    double step() const { return runner_->step(); }
    int64_t frames() const { return framesBefore_ + runner_->frames(); }
    double now() const { return static_cast<double>(frames()) * step(); }
    int starts() const { return starts_; }
    const BootError& failure() const { return failure_; }

private:
    bool Boot1(BootError& failure);
    void Stop();

    StartOptions start_;
    std::string exeDir_;
    std::string temporaryStoreFor_;
    std::ostream& err_;
    std::unique_ptr<HeadlessRunner> runner_;
    std::unique_ptr<BootedGame> game_;
    std::unique_ptr<std::ofstream> traceFile_;
    std::ostream* traceOut_ = nullptr;
    std::filesystem::path ownedData_;
    std::optional<Surface> surface_;
    std::vector<Callback<void(double)>> beforeFrame_;
    std::vector<Callback<void()>> onStarted_;
    int64_t framesBefore_ = 0;
    int starts_ = 0;
    bool restartPending_ = false;
    BootError failure_;
};

}  // namespace sw::headless
