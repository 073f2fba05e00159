// Sprites: the typed loader reads the file into its record, or refuses it with an error.
#include <cstdint>

#include "engine/ui/sprite.h"
#include "fuzz/fuzz_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        sw::Sprite::RegisterAssetType();
        return true;
    }();
    (void)registered;
    sw::Resources::Load<sw::Sprite>(sw::fuzz::WriteInput(data, size));
    return 0;
}
