// The start options every backend shares: the input is the argument list, one
// argument per NUL-separated piece.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    sw::StartOptions options;
    std::string error;
    sw::ParseStartOptions(args, options, error);
    return 0;
}
