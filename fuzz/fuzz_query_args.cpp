// The web page's query string, as the page hands it over (one "name=value" a
// line), through the flags it becomes into the shared options parser.
#include <cstdint>
#include <string>

#include "platform/backend/options.h"
#include "platform/backend/query_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string query(reinterpret_cast<const char*>(data), size);
    sw::StartOptions options;
    std::string error;
    sw::ParseStartOptions(sw::QueryArgs(query), options, error);
    return 0;
}
