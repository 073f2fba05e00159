// Headless session: boots, restarts and steps the game on one timeline.
#include "platform/headless/session.h"

#include <cstdlib>
#include <iostream>

#include "engine/input/input.h"
#include "engine/ui/font_face.h"

namespace sw::headless {

namespace fs = std::filesystem;

// Boots the game on a fresh runner and, on a restart, drops both and boots again through the same
// Boot1. What must outlive a runner is kept in the session: the options, the trace stream, the
// screen size, the callbacks and the count of frames already run. Stop adds the old runner's
// frames to that count, so virtual time goes on. KeepDataAcrossStarts has to come before Start,
// since Boot1 copies the data folder from start_.
Session::Session(StartOptions start, std::string exeDir, std::ostream& err)
    : start_(std::move(start)), exeDir_(std::move(exeDir)), err_(err) {}

// The game goes before its folder. A folder given with --data is never in ownedData_, so it stays;
// the error code keeps a failed removal from throwing here.
Session::~Session() {
    Stop();
    if (!ownedData_.empty()) {
        std::error_code ec;
        fs::remove_all(ownedData_, ec);
    }
}

bool Session::KeepDataAcrossStarts(std::string& error) {
    if (!start_.data.empty()) return true;
    const std::string pattern = MakeTemporaryStore(error);
    if (pattern.empty()) return false;
    ownedData_ = pattern;
    start_.data = pattern;
    return true;
}

bool Session::Start(BootError& failure) {
    if (start_.trace == "-") {
        traceOut_ = &std::cout;
    } else if (!start_.trace.empty()) {
        traceFile_ = std::make_unique<std::ofstream>(start_.trace, std::ios::binary | std::ios::trunc);
        if (!*traceFile_) {
            failure = {"--trace: cannot write \"" + start_.trace + "\"", 2};
            return false;
        }
        traceOut_ = traceFile_.get();
    }
    if (!Boot1(failure)) return false;
    // UI text measures as in the window when the font is there, roughly otherwise.
    if (const std::string font = FindFontFile(exeDir_); !font.empty()) {
        std::string fontError;
        if (auto face = FontFace::LoadTrueType(font, fontError)) FontFace::Install(face);
    }
    return true;
}

bool Session::Boot1(BootError& failure) {
    runner_ = std::make_unique<HeadlessRunner>();
    if (surface_) runner_->backend().SetSurface(*surface_);
    runner_->backend().SetTraceFrameOffset(framesBefore_);
    runner_->AddBeforeFrame([this](double frameTime) {
        // With a step of 0.02 and 100 frames before this start, a frame time of 0.5 is passed on
        // as 2.5.
        const double t = static_cast<double>(framesBefore_) * runner_->step() + frameTime;
        for (auto& fn : beforeFrame_) fn(t);
    });
    BootSettings settings;
    settings.exeDir = exeDir_;
    settings.err = [this](const std::string& text) { err_ << text; };
    if (std::ostream* out = traceOut_)
        settings.traceOut = [out](const std::string& line) {
            *out << line << '\n';
            out->flush();
        };
    settings.temporaryStoreFor = temporaryStoreFor_;
    StartOptions options = start_;
    // An unset seed counts as 1, so successive starts get 1, 2, 3; a seed of 7 gives 7, 8, 9.
    options.seed = start_.seed.value_or(1) + static_cast<uint64_t>(starts_);
    if (starts_ > 0) options.level.reset();  // written into the store by the first start
    game_ = Boot(runner_->backend(), options, settings, failure);
    if (!game_) return false;
    ++starts_;
    for (auto& fn : onStarted_) fn();
    return true;
}

void Session::Stop() {
    // Read before the runner is dropped, as its count goes with it.
    if (runner_) framesBefore_ += runner_->frames();
    game_.reset();
    runner_.reset();
    Input::Reset();
}

bool Session::RestartIfAsked() {
    if (!restartPending_) return true;
    // Cleared before booting, so a restart requested by an onStarted_ callback stays pending for
    // the next call.
    restartPending_ = false;
    Stop();
    return Boot1(failure_);
}

void Session::Resize(int width, int height) {
    surface_ = Surface{width, height, 1};
    runner_->backend().SetSurface(*surface_);
}

}  // namespace sw::headless
