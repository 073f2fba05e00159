// Level templates: the engine's loader builds (and destroys) a copy of the
// template with the game's components, and the level tool reads it as a level.
#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "fuzz/fuzz_assets.h"
#include "game/assembly/game_start.h"
#include "tools/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sw::Engine* engine = [] {
        auto* e = new sw::Engine;
        RegisterGameComponents();
        return e;
    }();
    const std::string path = sw::fuzz::WriteInput(data, size);
    if (auto t = sw::Resources::Load<sw::Template>(path)) {
        if (sw::GameObject* copy = sw::Instantiate(t)) engine->DestroyImmediate(copy);
    }
    sw::tools::TemplateCache templates(sw::fuzz::ScratchRoot());
    sw::tools::LevelFile level;
    std::string error;
    sw::tools::ParseLevel(std::string(reinterpret_cast<const char*>(data), size), "fuzz", templates, level,
                          error);
    return 0;
}
