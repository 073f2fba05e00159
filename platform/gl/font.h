// A signed-distance-field font atlas, and text layout into quads. One atlas
// serves the 3D labels and the HUD: the distance field keeps edges sharp at any
// size and gives outlines for free. Baking from the TrueType file takes longer
// than the rest of start-up, so the build bakes it once (stackway-fontbake) and
// the game reads the baked atlas.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/font_face.h"

namespace sw::gl {

struct GlyphQuad {
    float x0, y0, x1, y1;  // layout units: capital height = 1, y up, baseline at 0
    float u0, v0, u1, v1;  // atlas coordinates
};

// How the baker sizes the atlas: the em's height in pixels, and the characters
// given a bitmap (empty: all). The others keep their advance, so a line lays
// out alike and only their ink is missing. farStep > 1 keeps distances well
// away from the edge (where only the soft shadow reads them) to multiples of
// it, which the download's compression shrinks.
struct BakeOptions {
    float emPixels = 56;
    std::string glyphs;
    int farStep = 1;
};

class Font {
public:
    // Reads a baked atlas, or (not on the web) bakes a TrueType file; false with
    // a message naming the file on failure.
    bool Load(const std::string& path, std::string& error, const BakeOptions& options = {});
    // Bakes from TrueType data; `name` is for the message.
    bool Bake(const std::vector<unsigned char>& ttf, const std::string& name, std::string& error,
              const BakeOptions& options = {});
    // The baked atlas as a file's bytes, and back.
    std::vector<unsigned char> Serialize() const;
    bool Deserialize(const std::vector<unsigned char>& data, const std::string& name, std::string& error);
    bool loaded() const { return !pixels.empty(); }

    // Quads of a single line of text starting at x = 0; returns its width in layout units.
    float Layout(const std::string& text, std::vector<GlyphQuad>& out) const;
    float Measure(const std::string& text) const;
    // The baked glyphs as the engine lays UI text out with them (atlas coordinates included).
    std::shared_ptr<FontFace> Face() const;

    int atlasWidth = 0, atlasHeight = 0;
    std::vector<uint8_t> pixels;  // one channel: 128 at the glyph edge, more inside
    float sdfSpread = 0;          // layout units covered by the distance ramp on each side of the edge

private:
    // Kept in the file as whole pixels and font units; the floats follow from them.
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // the bitmap in the atlas
        int xoff = 0, yoff = 0;          // its top left from the pen, pixels, y down
        int advanceUnits = 0;            // font units
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box relative to the pen, layout units
        float advance = 0;
    };
    void Place(Glyph& g) const;
    Glyph glyphs_[95];
    std::vector<float> kern_;             // 95 x 95 advance adjustments, whole font units
    float pixelUnit_ = 0, fontUnit_ = 0;  // layout units per atlas pixel and per font unit
};

}  // namespace sw::gl
