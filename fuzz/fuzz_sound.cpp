// Sounds: the typed loader reads the file into its record, or refuses it with an error.
#include <cstdint>

#include "engine/render/render.h"
#include "fuzz/fuzz_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        sw::RegisterEngineTypes();
        return true;
    }();
    (void)registered;
    sw::Resources::Load<sw::AudioClip>(sw::fuzz::WriteInput(data, size));
    return 0;
}
