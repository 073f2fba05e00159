// Live trace.
#include "platform/headless/live_trace.h"

#include "engine/core/engine.h"

namespace sw::headless {
namespace {

// Gives a trace the current engine's real time and frame, or zeros when no engine exists, then
// attaches hooks to it.
std::pair<double, int64_t> EngineClock() {
    if (!Engine::HasCurrent()) return {0.0, 0};
    const Time& t = GetTime();
    return {t.realtimeSinceStartup, t.frameCount};
}

}  // namespace

LiveTrace::LiveTrace(Trace::LineSink sink) : trace_(std::move(sink), EngineClock) { hooks_.emplace(trace_); }

}  // namespace sw::headless
