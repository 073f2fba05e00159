// Screen anchor registration.
#include "engine/render/screen_anchor.h"

#include "engine/resources/component_registry.h"

namespace sw {

// Registers ScreenAnchor by chained calls instead of a table, naming the three members that scenes
// can author.
void RegisterScreenAnchor() {
    ComponentRegistry::Register<ScreenAnchor>()
        .Field("anchor", &ScreenAnchor::anchor)
        .Field("size", &ScreenAnchor::size)
        .Field("glyph", &ScreenAnchor::glyph);
}

}  // namespace sw
