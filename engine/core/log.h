// The engine log: three levels, composite formatting ("{0} of {1}"); every line
// goes to stderr (unless silenced) and to the onLine signal (the trace listens).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/number_text.h"
#include "engine/core/signal.h"

namespace sw {

enum class LogLevel { Info, Warning, Error };
const char* LogLevelName(LogLevel l);  // "info", "warning", "error"

// "{0} and {1}" with the arguments' text; "{{" and "}}" are literal braces;
// an index without an argument is left as written.
std::string FormatComposite(const std::string& fmt, const std::vector<std::string>& args);
std::string FormatComposite(std::string_view fmt, const std::string* args, size_t count);

template <class T>
std::string ToLogText(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "True" : "False";
    } else if constexpr (std::is_convertible_v<T, std::string>) {
        return std::string(v);
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, v);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(v);
    } else {
        // Floats as a stream writes them (six significant digits).
        static_assert(std::is_floating_point_v<T>, "log arguments are text, numbers or bools");
        return FormatGeneral(static_cast<double>(v));
    }
}

class Log {
public:
    static Signal<LogLevel, const std::string&>& onLine();
    static void SetStderr(bool on);  // default on; tests may silence it

    static void Write(LogLevel level, const std::string& message);

    template <class... A>
    static void Info(std::string_view fmt, const A&... a) {
        Format(LogLevel::Info, fmt, a...);
    }
    template <class... A>
    static void Warning(std::string_view fmt, const A&... a) {
        Format(LogLevel::Warning, fmt, a...);
    }
    template <class... A>
    static void Error(std::string_view fmt, const A&... a) {
        Format(LogLevel::Error, fmt, a...);
    }

private:
    // A call site builds only its arguments' texts; the formatting and the line are out of line.
    static void WriteFormatted(LogLevel level, std::string_view fmt, const std::string* args, size_t count);
    template <class... A>
    static void Format(LogLevel level, std::string_view fmt, const A&... a) {
        if constexpr (sizeof...(A) == 0) {
            WriteFormatted(level, fmt, nullptr, 0);
        } else {
            const std::string args[] = {ToLogText(a)...};
            WriteFormatted(level, fmt, args, sizeof...(A));
        }
    }
};

}  // namespace sw
