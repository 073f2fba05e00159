// The headless backend's clock: runs the Engine frame by frame on a virtual
// clock with a fixed step, so runs are exact, repeatable and as fast as the CPU.
//
// Each Step: Input::BeginFrame, then the before-frame callbacks (scripts feed
// input there), then Engine::Frame(step). Virtual time is frames * step.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace sw::headless {

class HeadlessRunner {
public:
    // Creates the Engine (none may exist yet); it lives as long as the runner.
    explicit HeadlessRunner(double step = 1.0 / 60);
    ~HeadlessRunner();
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    Engine& engine() { return *engine_; }
    double step() const { return step_; }
    // Virtual seconds run so far, and frames run.
    double now() const { return static_cast<double>(frames_) * step_; }
    int64_t frames() const { return frames_; }

    // Called at the start of each Step, after the per-frame input was cleared,
    // with the virtual time the frame will reach.
    void AddBeforeFrame(std::function<void(double frameTime)> fn);

    void Step();
    // Both stop early once Application::Quit was called; they return the frames run.
    int RunFrames(int n);
    // Enough whole frames to cover `seconds` (a partial step counts as a frame).
    int RunSeconds(double seconds);

private:
    double step_;
    std::atomic<int64_t> frames_{0};  // read by trace lines written from the SDKs' threads
    std::unique_ptr<Engine> engine_;
    std::vector<std::function<void(double)>> beforeFrame_;
};

}  // namespace sw::headless
