// Backend-neutral UI draw data: what the canvas UI draws each frame, as vertex
// and index buffers and a list of commands. Only platform/gl turns it into GL.
//
// Every quad is four vertices and six indices. One shader serves every vertex:
// `mode` says how it is shaded (a rounded or square fill, a distance-field glyph,
// an image sample), so fills and text share a command; a command ends only where
// the texture, the material or the clip rectangle changes. Coordinates are
// screen pixels, origin top-left, y down. Colours are straight (not premultiplied).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui.h"

namespace sw {

enum class UIVertexMode : uint8_t {
    Fill,   // colour, masked by the rounded box; the texture is not sampled
    Glyph,  // the font atlas's distance field: colour inside, outline colour at the edge
    Image,  // the command's texture times colour, masked by the rounded box
    Shape,  // a sprite's shape filling the box: uv.x the Sprite::Shape, outline its accent ring
};

struct UIVertex {
    Vec2 pos;
    Vec2 uv;
    Color color;
    Color outline;  // Glyph: outline colour (alpha 0 for none)
    // Fill/Image/Shape: this corner relative to the box centre, and the box's half
    // size, pixels; masks are computed from them. Glyph: smoothing (distance
    // units per pixel), outline width (distance units), unused, unused.
    float box[4] = {0, 0, 0, 0};
    float radius = 0;  // Fill/Image: corner radius, pixels; Shape: outline width, pixels
    float mode = 0;    // a UIVertexMode
};

// The UI's materials: one today; a command key so future ones batch apart.
enum class UIMaterial : uint8_t { Default };

struct UIDrawCommand {
    std::string texture;  // "" the font atlas (fills ignore it); otherwise an image under the asset root
                          // ("Sprites/Coin.png")
    UIMaterial material = UIMaterial::Default;
    Rect clip;                  // scissor, pixels
    uint32_t vertexOffset = 0;  // indices count from this vertex (they are 16-bit)
    uint32_t indexOffset = 0;
    uint32_t indexCount = 0;
};

struct UIDrawList {
    std::vector<UIVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<UIDrawCommand> commands;  // in draw order

    void Clear() {
        vertices.clear();
        indices.clear();
        for (UIDrawCommand& c : commands) spareTextures_.push_back(std::move(c.texture));
        commands.clear();
    }
    // Appends a quad (corners top-left, top-right, bottom-right, bottom-left),
    // continuing the last command when texture, material and clip match.
    void AddQuad(const UIVertex v[4], const std::string& texture, UIMaterial material, const Rect& clip);

private:
    // The texture names of cleared commands, their buffers reused by the next
    // frame's. Not part of what is drawn: a copy of the list starts without them.
    struct Spares : std::vector<std::string> {
        Spares() = default;
        Spares(const Spares&) : std::vector<std::string>() {}
        Spares& operator=(const Spares&) { return *this; }
        Spares(Spares&&) = default;
        Spares& operator=(Spares&&) = default;
    };
    Spares spareTextures_;
};

}  // namespace sw
