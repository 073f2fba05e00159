// The headless backend: no window, a virtual clock with a fixed step (runs are
// exact, repeatable and as fast as the CPU), input from callbacks (scripts,
// tests), and a null renderer that keeps the draw data of the last presented
// frame, so a test can ask what would be on screen.
//
// HeadlessRunner drives it: each Step runs the shared FrameStep, whose
// PollInput calls the before-frame callbacks (scripts feed input there), then
// Engine::Frame(step). Virtual time is frames * step.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "platform/backend/backend.h"

namespace sw::headless {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(double step = 1.0 / 60) : step_(step > 0 ? step : 1.0 / 60) {}

    const char* Name() const override { return "headless"; }
    // The file store under the data folder (the user's own without one).
    std::shared_ptr<PrefsBackend> OpenStorage(const std::string& dataDir, bool temporary) override;
    // None: the sounds asked for are in the trace.
    std::shared_ptr<AudioOutput> OpenAudio() override { return nullptr; }
    void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
    // The ad network on its own thread but on the virtual clock, seeded from the run's
    // seed, its viewer watching every ad to the end unless a script says otherwise.
    void ConfigureSdks(const sw::admediation::NetworkSettings& network, uint64_t seed) override;
    bool PollInput() override;
    double FrameDelta() override { return step_; }
    // The screen as it stands (a phone in portrait unless a test sets sw::Screen), or SetSurface's.
    Surface surface() const override {
        return surface_ ? *surface_ : Surface{Screen::width, Screen::height, Screen::pixelRatio};
    }
    void Present(const gl::FrameData& frame, const Surface& surface, double dt) override;
    void Quit() override { quit_ = true; }
    bool WantsDrawData() const override { return receiveDrawData; }
    // Exact virtual time; a record made while a frame runs (its input included)
    // carries that frame's number and the time it reaches.
    std::pair<double, int64_t> TraceClock() const override {
        const int64_t f = traceFrameOffset_ + frames_.load() + (inFrame_.load() ? 1 : 0);
        return {static_cast<double>(f) * step_, f};
    }
    // On: the null renderer is presented every changed frame, as a window would be
    // (tests of what is on screen). Off: the scenes are read only when asked.
    bool receiveDrawData = false;

    double step() const { return step_; }
    // Frames completed; the runner counts one after each FrameStep.
    int64_t frames() const { return frames_.load(); }
    void FrameDone() {
        ++frames_;
        inFrame_ = false;
    }
    void SetSurface(Surface s) { surface_ = s; }
    // Frames run before this backend's first, for a trace that goes on across restarts.
    void SetTraceFrameOffset(int64_t frames) { traceFrameOffset_ = frames; }
    // Called at the start of each frame, before the engine runs, with the virtual time the frame reaches.
    void AddBeforeFrame(Callback<void(double frameTime)> fn) { beforeFrame_.push_back(std::move(fn)); }
    // The null renderer: what the last presented frame showed, and how many were presented.
    const gl::FrameData& presented() const { return presented_; }
    int64_t presentCount() const { return presentCount_; }
    bool quit() const { return quit_; }
    std::vector<std::string> openedUrls;

private:
    double step_;
    // Read by trace lines written from the SDKs' threads.
    std::atomic<int64_t> frames_{0};
    std::atomic<bool> inFrame_{false};
    int64_t traceFrameOffset_ = 0;
    std::optional<Surface> surface_;
    std::vector<Callback<void(double)>> beforeFrame_;
    gl::FrameData presented_;
    std::vector<gl::TrailDraw> spareTrails_;  // copies of trails no longer drawn, their buffers kept
    int64_t presentCount_ = 0;
    bool quit_ = false;
};

class HeadlessRunner {
public:
    // Creates the Engine when none exists yet; an own one lives as long as the runner.
    explicit HeadlessRunner(double step = 1.0 / 60);
    ~HeadlessRunner();
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    Engine& engine() { return Engine::Current(); }
    HeadlessBackend& backend() { return backend_; }
    FrameStep& frameStep() { return step_; }
    // What would be on screen now.
    const gl::FrameData& DrawData() { return step_.ReadFrame(); }
    double step() const { return backend_.step(); }
    // Virtual seconds run so far, and frames run.
    double now() const { return static_cast<double>(frames()) * step(); }
    int64_t frames() const { return backend_.frames(); }

    // Called at the start of each Step, with the virtual time the frame will reach.
    void AddBeforeFrame(Callback<void(double frameTime)> fn) { backend_.AddBeforeFrame(std::move(fn)); }

    void Step();
    // Both stop early once Application::Quit was called; they return the frames run.
    int RunFrames(int64_t n);
    // Enough whole frames to cover `seconds` (a partial step counts as a frame).
    int RunSeconds(double seconds);

private:
    std::unique_ptr<Engine> engine_;
    HeadlessBackend backend_;
    FrameStep step_{backend_};
};

}  // namespace sw::headless
