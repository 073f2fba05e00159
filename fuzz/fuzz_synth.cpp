// Sound descriptions through the synthesiser: a clip within the caps, or an error.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio/synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto doc = sw::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (doc.is_discarded()) return 0;
    sw::audio::Pcm pcm;
    std::string error;
    sw::audio::Synthesize(doc, "Fuzz/Input", pcm, error);
    return 0;
}
