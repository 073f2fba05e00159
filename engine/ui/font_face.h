// The UI font's metrics, without GL: glyph boxes, advances and kerning in layout
// units (a capital's height = 1, y up, baseline at 0), and where each glyph sits
// in the renderer's atlas when one was baked. Text layout, wrapping and the
// headless runner's screen rectangles all measure with the installed face, so
// what headless reports is what the window draws.
#pragma once
#include <bitset>
#include <memory>
#include <string>
#include <vector>

namespace sw {

struct FontGlyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box relative to the pen
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates (0 without an atlas)
    float advance = 0;
    bool ink = true;  // false: an atlas baked without this character
};

class FontFace {
public:
    static constexpr int kFirst = 32, kCount = 95;  // printable ASCII; others draw as '?'

    FontGlyph glyphs[kCount];
    std::vector<float> kerning;  // kCount x kCount advance adjustments, or empty
    float sdfSpread = 0.15f;     // layout units of distance ramp each side of an edge
    mutable std::bitset<kCount> warnedNoInk;

    // Metrics only, read from a TrueType file (cheap: nothing is baked).
    static std::shared_ptr<FontFace> LoadTrueType(const std::string& path, std::string& error);
    // Rough proportional metrics, for runs without the font file.
    static std::shared_ptr<FontFace> Approximate();

    // The face text is laid out with; Approximate() until one is installed.
    static const FontFace& Current();
    static void Install(std::shared_ptr<FontFace> face);

    // Index of a byte of UTF-8 text in glyphs, or -1 for a continuation byte
    // (one '?' stands for a whole code point).
    static int GlyphIndex(unsigned char c);
    float Kern(int a, int b) const;
    // A text asked for a glyph the atlas has no ink for: a warning naming both,
    // once per character, where the label draws with a gap.
    void WarnNoInk(const std::string& text, int glyph) const;
    // Width of one line, in layout units.
    float Measure(const std::string& text) const;
};

// The UI font file: $STACKWAY_FONT, then fonts/ beside or up to two levels above
// `exeDir`, then the system's Comfortaa. Empty when none exists.
std::string FindFontFile(const std::string& exeDir);

}  // namespace sw
