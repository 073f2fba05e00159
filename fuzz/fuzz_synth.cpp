// Sound descriptions through the synthesiser: a clip within the caps, or an error.
#include <cstdint>
#include <string>

#include "platform/audio/synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto doc = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    sw::audio::Pcm pcm;
    std::string error;
    sw::audio::Synthesize(doc, "Fuzz/Input", pcm, error);
    return 0;
}
