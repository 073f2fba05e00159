// The shop catalogue: the typed loader reads the file into its record, or refuses it with an error.
#include <cstdint>

#include "game/progress/shop_hard_data.h"
#include "fuzz/fuzz_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        ShopHardData::RegisterAssetType();
        return true;
    }();
    (void)registered;
    sw::Resources::Load<ShopHardData>(sw::fuzz::WriteInput(data, size));
    return 0;
}
