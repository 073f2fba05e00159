// The headless backend and its runner.
#include "platform/headless/runner.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/effects.h"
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

namespace {
constexpr size_t kNameRoom = 64;  // characters: more than any texture name the game draws
}  // namespace

void HeadlessBackend::Present(const gl::FrameData& frame, const Surface&, double) {
    // Trails come and go with the avatar's moves and grow a point or two a frame:
    // their copies keep their buffers, as large as the reader's, so no frame reallocates.
    auto& trails = presented_.trails;
    if (frame.trails.capacity() > trails.size() + spareTrails_.size()) {  // the reader made room: so do we
        trails.reserve(frame.trails.capacity());
        spareTrails_.reserve(frame.trails.capacity());
        while (trails.size() + spareTrails_.size() < frame.trails.capacity()) {
            gl::TrailDraw& d = spareTrails_.emplace_back();
            d.points.reserve(Effects::kTrailRoom);
            d.life.reserve(Effects::kTrailRoom);
        }
    }
    for (; trails.size() > frame.trails.size(); trails.pop_back())
        spareTrails_.push_back(std::move(trails.back()));
    for (; trails.size() < frame.trails.size(); spareTrails_.pop_back()) {
        if (spareTrails_.empty()) spareTrails_.emplace_back();
        trails.push_back(std::move(spareTrails_.back()));
    }
    for (size_t i = 0; i < frame.trails.size(); ++i) {
        trails[i].points.reserve(frame.trails[i].points.capacity());
        trails[i].life.reserve(frame.trails[i].life.capacity());
    }
    // Texture names move between commands as widgets show and hide: each new
    // command gets room for any name, so one that gets a longer name keeps its buffer.
    auto& commands = presented_.ui.draw.commands;
    commands.reserve(frame.ui.draw.commands.size());
    while (commands.size() < frame.ui.draw.commands.size())
        commands.emplace_back().texture.reserve(kNameRoom);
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
