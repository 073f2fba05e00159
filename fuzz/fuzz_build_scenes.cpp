// The build-scene list: registered whole, or refused with an error.
#include <cstdint>

#include "engine/core/engine.h"
#include "fuzz/fuzz_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sw::Engine* engine = new sw::Engine;
    (void)engine;
    sw::RegisterBuildScenes(sw::fuzz::WriteInput(data, size));
    return 0;
}
