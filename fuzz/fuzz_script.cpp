// The headless input script: any text parses or is refused with its line, and
// what parses holds only values a run can use.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/headless/headless_options.h"
#include "platform/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto script = sw::headless::InputScript::Parse(std::string(reinterpret_cast<const char*>(data), size),
                                                   "fuzz", error);
    if (!script) return 0;
    if (!(script->duration() >= 0 && script->duration() <= sw::headless::kMaxRunSeconds)) std::abort();
    for (const auto& c : script->commands())
        if (c.kind == sw::headless::ScriptCommand::Kind::TimeScale) {
            const double s = std::strtod(c.arg.c_str(), nullptr);
            if (static_cast<float>(s) != static_cast<float>(s) || std::isinf(static_cast<float>(s)))
                std::abort();
        }
    return 0;
}
