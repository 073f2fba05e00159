// Several template files that may include one another: the input is split at
// each 0x1e byte into Fuzz/T0.json .. Fuzz/T3.json (the rest joins the last),
// and T0 is built, so nesting and fan-out across files are in reach.
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "fuzz/fuzz_assets.h"
#include "game/assembly/game_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sw::Engine* engine = [] {
        auto* e = new sw::Engine;
        RegisterGameComponents();
        return e;
    }();
    constexpr int kFiles = 4;
    std::string parts[kFiles];
    int at = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x1e && at + 1 < kFiles)
            ++at;
        else
            parts[at] += static_cast<char>(data[i]);
    }
    sw::fuzz::WriteInput(nullptr, 0);  // the scratch root, with the cache cleared
    for (int f = 0; f < kFiles; ++f)
        std::ofstream(sw::fuzz::ScratchRoot() + "/Fuzz/T" + std::to_string(f) + ".json",
                      std::ios::binary | std::ios::trunc)
            << parts[f];
    if (auto t = sw::Resources::Load<sw::Template>("Fuzz/T0")) {
        if (sw::GameObject* copy = sw::Instantiate(t)) engine->DestroyImmediate(copy);
    }
    return 0;
}
