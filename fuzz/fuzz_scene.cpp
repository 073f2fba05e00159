// Scenes: a scene file is built whole into a fresh scene, or refused.
#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "fuzz/fuzz_assets.h"
#include "game/assembly/game_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sw::Engine* engine = [] {
        auto* e = new sw::Engine;
        RegisterGameComponents();
        return e;
    }();
    (void)engine;
    const std::string path = sw::fuzz::WriteInput(data, size);
    sw::Scene scene("Fuzz", 99);
    sw::BuildScene(scene, path);
    return 0;
}
