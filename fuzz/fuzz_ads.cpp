// The simulated ad network's settings, as --ads and the web page's ?ads= give them.
#include <cstdint>
#include <string>

#include "sdk/admediation/admediation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    sw::admediation::ParseAdsSpec(std::string(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
