// The headless backend and its runner.
#include "platform/headless/runner.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "sdk/analytics/analytics.h"

namespace sw::headless {

std::shared_ptr<PrefsBackend> HeadlessBackend::OpenStorage(const std::string& dataDir, bool) {
    return std::make_shared<FilePrefsBackend>(dataDir.empty() ? FilePrefsBackend::DefaultPath()
                                                              : dataDir + "/prefs.json");
}

void HeadlessBackend::ConfigureSdks(const sw::admediation::NetworkSettings& network, uint64_t seed) {
    sw::admediation::AdMediation::Configure(
        network, {sw::admediation::Delivery::Thread, sw::admediation::ClockKind::Virtual, seed + 1, true});
    AddBeforeFrame([](double frameTime) { sw::admediation::AdMediation::AdvanceTo(frameTime); });
    sw::analytics::Settings settings;
    settings.eventsFile = UserDataDir() + "/analytics.jsonl";
    sw::analytics::Analytics::Configure(settings);
}

bool HeadlessBackend::PollInput() {
    inFrame_ = true;
    const double frameTime = static_cast<double>(frames_.load() + 1) * step_;
    for (auto& fn : beforeFrame_) fn(frameTime);
    return true;
}

void HeadlessBackend::Present(const gl::FrameData& frame, const Surface&, double) {
    // Trails grow a point or two a frame: room as large as the reader's keeps the copy from reallocating.
    presented_.trails.resize(frame.trails.size());
    for (size_t i = 0; i < frame.trails.size(); ++i) {
        presented_.trails[i].points.reserve(frame.trails[i].points.capacity());
        presented_.trails[i].life.reserve(frame.trails[i].life.capacity());
    }
    presented_ = frame;
    ++presentCount_;
}

HeadlessRunner::HeadlessRunner(double step) : backend_(step) {
    if (!Engine::HasCurrent()) engine_ = std::make_unique<Engine>();
    Input::Reset();
}

HeadlessRunner::~HeadlessRunner() = default;

void HeadlessRunner::Step() {
    step_.Run();
    backend_.FrameDone();
}

int HeadlessRunner::RunFrames(int64_t n) {
    int run = 0;
    for (; run < n && !Application::quitRequested(); ++run) Step();
    return run;
}

int HeadlessRunner::RunSeconds(double seconds) {
    // The epsilon keeps 1.0 s at 60 Hz at 60 frames, not 61.
    const auto n = static_cast<int64_t>(std::ceil(seconds / step() - 1e-9));
    return RunFrames(n);
}

}  // namespace sw::headless
