// The trace of a run, on every backend: JSON lines, one record per happening, each starting with
// the time "t" (virtual on headless) and the frame "f". Tests, bots and bug reports read it.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/callback.h"
#include "engine/io/json.h"

namespace sw {

class Trace {
public:
    using Clock = Callback<std::pair<double, int64_t>()>;  // (virtual time, frame)
    // Receives each record as one line, without its newline.
    using LineSink = Callback<void(const std::string& line)>;
    Trace(LineSink sink, Clock clock) : sink_(std::move(sink)), clock_(std::move(clock)) {}

    // Writes {"t":..,"f":..,"type":type, ...fields} and flushes the line; from any thread.
    void Record(const std::string& type, const sw::Json& fields = sw::Json::object());
    int64_t records() const { return records_; }

private:
    LineSink sink_;
    Clock clock_;
    int64_t records_ = 0;
    std::mutex mutex_;
};

}  // namespace sw
