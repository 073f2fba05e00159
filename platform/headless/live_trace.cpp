// Live trace.
#include "platform/headless/live_trace.h"

#include <iostream>

#include "engine/core/engine.h"

namespace sw::headless {
namespace {

std::pair<double, int64_t> EngineClock() {
    if (!Engine::HasCurrent()) return {0.0, 0};
    const Time& t = GetTime();
    return {t.realtimeSinceStartup, t.frameCount};
}

}  // namespace

LiveTrace::LiveTrace(std::ostream& out) : trace_(&out, EngineClock) { hooks_.emplace(trace_); }
LiveTrace::LiveTrace() : trace_(&file_, EngineClock) {}

std::unique_ptr<LiveTrace> LiveTrace::Open(const std::string& path, std::string& error) {
    if (path == "-") return std::make_unique<LiveTrace>(std::cout);
    auto t = std::unique_ptr<LiveTrace>(new LiveTrace());
    t->file_.open(path, std::ios::binary | std::ios::trunc);
    if (!t->file_) {
        error = "--trace: cannot write \"" + path + "\"";
        return nullptr;
    }
    t->hooks_.emplace(t->trace_);
    return t;
}

}  // namespace sw::headless
