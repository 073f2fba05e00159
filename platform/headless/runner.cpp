// Fixed-step virtual clock over the Engine.
#include "platform/headless/runner.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/input/input.h"

namespace sw::headless {

HeadlessRunner::HeadlessRunner(double step) : step_(step > 0 ? step : 1.0 / 60), engine_(std::make_unique<Engine>()) {
    Input::Reset();
}

HeadlessRunner::~HeadlessRunner() = default;

void HeadlessRunner::AddBeforeFrame(std::function<void(double)> fn) { beforeFrame_.push_back(std::move(fn)); }

void HeadlessRunner::Step() {
    Input::BeginFrame();
    double frameTime = static_cast<double>(frames_ + 1) * step_;
    for (auto& fn : beforeFrame_) fn(frameTime);
    engine_->Frame(step_);
    ++frames_;
}

int HeadlessRunner::RunFrames(int n) {
    int run = 0;
    for (; run < n && !Application::quitRequested(); ++run) Step();
    return run;
}

int HeadlessRunner::RunSeconds(double seconds) {
    // The epsilon keeps 1.0 s at 60 Hz at 60 frames, not 61.
    int n = static_cast<int>(std::ceil(seconds / step_ - 1e-9));
    return RunFrames(n);
}

}  // namespace sw::headless
