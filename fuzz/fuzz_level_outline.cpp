// Any bytes as a packed level (the web archive's form): a template or a refusal
// naming what is wrong, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/io/json.h"
#include "game/gameplay/outline/level_outline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sw::Json doc;
    std::string field, message;
    if (!sw::outline::UnpackLevel(bytes, doc, field, message)) {
        if (message.empty() || !doc.is_null()) std::abort();
        return 0;
    }
    const sw::Json& level = doc["components"][0];
    if (!doc.is_object() || level["type"] != "LevelData" || !level["posRoad"].is_array() ||
        level["posRoad"].size() + level["posBoard"].size() !=
            static_cast<size_t>(level["sizeBoard"][0].get<int>() * level["sizeBoard"][1].get<int>()))
        std::abort();
    return 0;
}
