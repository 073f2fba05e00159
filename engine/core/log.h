// The engine log: three levels, composite formatting ("{0} of {1}"); every line
// goes to stderr (unless silenced) and to the onLine signal (the trace listens).
#pragma once
#include <functional>
#include <string>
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
    static void Info(const std::string& fmt, const A&... a) {
        Write(LogLevel::Info, FormatComposite(fmt, {ToLogText(a)...}));
    }
    template <class... A>
    static void Warning(const std::string& fmt, const A&... a) {
        Write(LogLevel::Warning, FormatComposite(fmt, {ToLogText(a)...}));
    }
    template <class... A>
    static void Error(const std::string& fmt, const A&... a) {
        Write(LogLevel::Error, FormatComposite(fmt, {ToLogText(a)...}));
    }
};

}  // namespace sw
