// The trace of a windowed run (desktop or browser): the same records as the
// headless trace, stamped with the engine's real time and frame count.
#pragma once
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/headless/trace.h"
#include "platform/headless/trace_hooks.h"

namespace sw::headless {

class LiveTrace {
public:
    // Writes to `out` (kept alive by the caller). Needs a current engine while it records.
    explicit LiveTrace(std::ostream& out);
    // Hands each record line to `sink` (the browser's console).
    explicit LiveTrace(Trace::LineSink sink);
    // A trace file, or stdout for "-". Nullptr with a message naming the file when it cannot be written.
    static std::unique_ptr<LiveTrace> Open(const std::string& path, std::string& error);
    Trace& trace() { return trace_; }

private:
    explicit LiveTrace(std::unique_ptr<std::ostream> file);
    std::unique_ptr<std::ostream> file_;  // held as a plain stream: file code only where Open is called
    Trace trace_;
    std::optional<TraceHooks> hooks_;
};

}  // namespace sw::headless
