// The shop catalogue: the typed loader reads the file into its record, or refuses it with an error.
#include <cstdint>

#include "fuzz/fuzz_assets.h"
#include "game/progress/shop_hard_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        ShopHardData::RegisterAssetType();
        return true;
    }();
    (void)registered;
    sw::Resources::Load<ShopHardData>(sw::fuzz::WriteInput(data, size));
    return 0;
}
