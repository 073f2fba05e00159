// The trace file (or stdout) of a windowed run. Apart from the rest of the
// live trace so the web game, which traces to the console, links no file or
// standard streams (and with them the whole locale library).
#include <fstream>
#include <iostream>

#include "platform/headless/live_trace.h"

namespace sw::headless {

namespace {
Trace::LineSink IntoStream(std::ostream& out) {
    return [&out](const std::string& line) {
        out << line << '\n';
        out.flush();
    };
}
}  // namespace

LiveTrace::LiveTrace(std::ostream& out) : LiveTrace(IntoStream(out)) {}
LiveTrace::LiveTrace(std::unique_ptr<std::ostream> file) : LiveTrace(IntoStream(*file)) { file_ = std::move(file); }

std::unique_ptr<LiveTrace> LiveTrace::Open(const std::string& path, std::string& error) {
    if (path == "-") return std::make_unique<LiveTrace>(std::cout);
    auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*file) {
        error = "--trace: cannot write \"" + path + "\"";
        return nullptr;
    }
    return std::unique_ptr<LiveTrace>(new LiveTrace(std::move(file)));
}

}  // namespace sw::headless
