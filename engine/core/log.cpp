// Log lines and composite formatting.
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

#include "engine/core/print_line.h"
#include "engine/core/services.h"

namespace sw {

namespace {
struct LogState {
    Signal<LogLevel, const std::string&> lines;
    bool toStderr = true;
    // Lines come from worker threads too (the SDKs); one line at a time, and a
    // listener may log from inside.
    std::recursive_mutex mutex;
};
LogState& State() {
    return Services::Current().Get<LogState>();
}
}  // namespace

const char* LogLevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "info";
}

std::string FormatComposite(const std::string& fmt, const std::vector<std::string>& args) {
    return FormatComposite(fmt, args.data(), args.size());
}

std::string FormatComposite(std::string_view fmt, const std::string* args, size_t count) {
    std::string out;
    out.reserve(fmt.size());
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        // A doubled brace becomes one and skips the index parse, so {{0}} comes out as the text
        // {0} and uses no argument.
        if ((c == '{' || c == '}') && i + 1 < fmt.size() && fmt[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            size_t close = fmt.find('}', i);
            // An empty pair or an unclosed brace is no placeholder and is copied as written.
            if (close != std::string_view::npos && close > i + 1) {
                std::string_view inner = fmt.substr(i + 1, close - i - 1);
                // "{0}" or "{0:format}": the format part is accepted and ignored.
                std::string_view idx = inner.substr(0, inner.find_first_of(":,"));
                // At most five digits are accepted, so n cannot exceed 99999 and the sum below
                // cannot overflow; a longer run of digits stays as text.
                bool digits = !idx.empty() && idx.find_first_not_of("0123456789") == std::string_view::npos &&
                              idx.size() < 6;
                if (digits) {
                    size_t n = 0;
                    for (char d : idx) n = n * 10 + static_cast<size_t>(d - '0');
                    // With arguments a and b, {1:F2} gives idx 1, appends b and moves i to the
                    // closing brace. {7} fails this test and is copied character by character.
                    if (n < count) {
                        // Argument text is appended without being scanned, so braces inside it are
                        // not taken for placeholders.
                        out += args[n];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += c;
    }
    return out;
}

Signal<LogLevel, const std::string&>& Log::onLine() {
    return State().lines;
}

void Log::SetStderr(bool on) {
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    State().toStderr = on;
}

void Log::WriteFormatted(LogLevel level, std::string_view fmt, const std::string* args, size_t count) {
    Write(level, FormatComposite(fmt, args, count));
}

void Log::Write(LogLevel level, const std::string& message) {
    LogState& s = State();
    // The lock is held through Emit, so another thread's line cannot come between printing and
    // delivery, and a slow listener delays logging on other threads.
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.toStderr) PrintLine(stderr, {"[", LogLevelName(level), "] ", message});
    s.lines.Emit(level, message);
}

}  // namespace sw
