// The baked atlas file and text layout.
//
// File layout, little-endian: the magic "SWSDF2\n\0", width, height (int32),
// spread, layout units per pixel and per font unit (float32); 95 glyphs of
// advance (int16, font units), x, y (uint16), w, h (uint8), xoff, yoff (int8);
// the kerning pairs (uint16 count, then the first characters as bytes, the
// second ones, and the adjustments as int16 font units: alike bytes together);
// then each inked glyph's bitmap in turn, row by row, each byte stored as its
// difference to the guess left + above - above-left within the glyph. Whole
// units and bitmaps without the gaps between them are what the download's
// compression does best with: on a distance ramp the guess is nearly exact, so
// the stored bytes are mostly zeros.
#include "platform/gl/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/io/read_file.h"

namespace sw::gl {

namespace {
constexpr int kFirst = 32, kCount = 95;
constexpr char kMagic[8] = {'S', 'W', 'S', 'D', 'F', '3', '\n', '\0'};
constexpr int kMaxSide = 8192;

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    std::string bytes;
    if (!sw::ReadFile(path, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

template <class T>
void Put(std::vector<unsigned char>& out, T v) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &v, sizeof(T));
}

struct Reader {
    const std::vector<unsigned char>& data;
    size_t at = 0;
    template <class T>
    bool Get(T& v) {
        if (data.size() - at < sizeof(T)) return false;
        std::memcpy(&v, data.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};
// A pixel of a glyph's bitmap predicted from its decoded neighbours, clamped to a
// byte, and which of the four runs its difference goes in.
struct Guess {
    unsigned char value;
    int run;
};
constexpr int kRuns = 4;
Guess GuessAt(const uint8_t* px, size_t stride, int x, int y) {
    auto at = [&](int cx, int cy) {
        return (cx < 0 || cy < 0)
                   ? 0
                   : static_cast<int>(px[static_cast<size_t>(cy) * stride + static_cast<size_t>(cx)]);
    };
    const int left = at(x - 1, y), up = at(x, y - 1), corner = at(x - 1, y - 1);
    const int g = std::clamp(left + up - corner, 0, 255);
    const int run = (left | up | corner) == 0 ? 0 : g > 72 && g < 184 ? 1 : g <= 72 ? 2 : 3;
    return {static_cast<unsigned char>(g), run};
}

// The inked glyphs as their bitmaps follow each other in the file; returns how many.
template <class Glyphs>
int BitmapOrder(const Glyphs& glyphs, int (&order)[kCount]) {
    auto before = [&](int a, int b) {
        return glyphs[a].y < glyphs[b].y || (glyphs[a].y == glyphs[b].y && glyphs[a].x < glyphs[b].x);
    };
    int n = 0;
    for (int i = 0; i < kCount; ++i) {
        if (glyphs[i].w <= 0 || glyphs[i].h <= 0) continue;
        // An insertion sort: a few dozen glyphs, and less code in the download than the library's.
        int at = n++;
        for (; at > 0 && before(i, order[at - 1]); --at) order[at] = order[at - 1];
        order[at] = i;
    }
    return n;
}
}  // namespace

void Font::Place(Glyph& g) const {
    const float w = static_cast<float>(atlasWidth), h = static_cast<float>(atlasHeight);
    g.advance = static_cast<float>(g.advanceUnits) * fontUnit_;
    g.u0 = static_cast<float>(g.x) / w;
    g.v0 = static_cast<float>(g.y) / h;
    g.u1 = static_cast<float>(g.x + g.w) / w;
    g.v1 = static_cast<float>(g.y + g.h) / h;
    g.x0 = static_cast<float>(g.xoff) * pixelUnit_;
    g.x1 = static_cast<float>(g.xoff + g.w) * pixelUnit_;
    g.y0 = -static_cast<float>(g.yoff + g.h) * pixelUnit_;  // y up: bottom of the box
    g.y1 = -static_cast<float>(g.yoff) * pixelUnit_;
}

#if defined(__EMSCRIPTEN__) && !defined(STACKWAY_FONT_BAKER)
// The web bundle carries only the baked atlas.
bool Font::Bake(const std::vector<unsigned char>&, const std::string& name, std::string& error,
                const BakeOptions&) {
    error = "font " + name + ": not a baked font atlas (run stackway-fontbake)";
    return false;
}
#endif

bool Font::Load(const std::string& path, std::string& error, const BakeOptions& options) {
    std::vector<unsigned char> data;
    if (!ReadFile(path, data)) {
        error = "font " + path + ": cannot open the file";
        return false;
    }
    if (data.size() >= sizeof kMagic && std::memcmp(data.data(), kMagic, sizeof kMagic) == 0)
        return Deserialize(data, path, error);
    return Bake(data, path, error, options);
}

std::vector<unsigned char> Font::Serialize() const {
    std::vector<unsigned char> out(sizeof kMagic);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    Put<int32_t>(out, atlasWidth);
    Put<int32_t>(out, atlasHeight);
    for (float v : {sdfSpread, pixelUnit_, fontUnit_}) Put<float>(out, v);
    for (const Glyph& g : glyphs_) {
        Put<int16_t>(out, static_cast<int16_t>(g.advanceUnits));
        Put<uint16_t>(out, static_cast<uint16_t>(g.x));
        Put<uint16_t>(out, static_cast<uint16_t>(g.y));
        for (int v : {g.w, g.h}) out.push_back(static_cast<unsigned char>(v));
        for (int v : {g.xoff, g.yoff}) out.push_back(static_cast<unsigned char>(static_cast<int8_t>(v)));
    }
    // The adjustments are whole font units, so they come back exactly.
    auto units = [&](int a, int b) {
        return static_cast<int16_t>(std::lround(kern_[static_cast<size_t>(a * kCount + b)] / fontUnit_));
    };
    uint16_t pairs = 0;
    for (int a = 0; a < kCount; ++a)
        for (int b = 0; b < kCount; ++b) pairs = static_cast<uint16_t>(pairs + (units(a, b) != 0));
    Put<uint16_t>(out, pairs);
    for (int column = 0; column < 3; ++column)
        for (int a = 0; a < kCount; ++a)
            for (int b = 0; b < kCount; ++b)
                if (int16_t k = units(a, b); k != 0) {
                    if (column == 2)
                        Put<int16_t>(out, k);
                    else
                        out.push_back(static_cast<unsigned char>(column == 0 ? a : b));
                }
    const auto stride = static_cast<size_t>(atlasWidth);
    std::vector<unsigned char> runs[kRuns];
    int order[kCount];
    for (int n = BitmapOrder(glyphs_, order), i = 0; i < n; ++i) {
        const Glyph& g = glyphs_[order[i]];
        const uint8_t* px = pixels.data() + static_cast<size_t>(g.y) * stride + static_cast<size_t>(g.x);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const Guess guess = GuessAt(px, stride, x, y);
                runs[guess.run].push_back(static_cast<unsigned char>(
                    px[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] - guess.value));
            }
    }
    for (int k = 0; k < kRuns - 1; ++k) Put<uint32_t>(out, static_cast<uint32_t>(runs[k].size()));
    for (const auto& run : runs) out.insert(out.end(), run.begin(), run.end());
    return out;
}

bool Font::Deserialize(const std::vector<unsigned char>& data, const std::string& name, std::string& error) {
    Reader r{data};
    r.at = sizeof kMagic;
    int32_t w = 0, h = 0;
    float spread = 0, pixelUnit = 0, fontUnit = 0;
    auto bad = [&](const char* what) {
        error = "font " + name + ": " + what;
        pixels.clear();
        return false;
    };
    if (!r.Get(w) || !r.Get(h) || !r.Get(spread) || !r.Get(pixelUnit) || !r.Get(fontUnit))
        return bad("the baked atlas is cut short");
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return bad("the baked atlas has an impossible size");
    atlasWidth = w;
    atlasHeight = h;
    pixelUnit_ = pixelUnit;
    fontUnit_ = fontUnit;
    // The glyphs and the kerning count: fixed sizes, checked at once.
    constexpr size_t kGlyphBytes = 10;
    if (data.size() - r.at < kCount * kGlyphBytes + 2) return bad("the baked atlas is cut short");
    const unsigned char* p = data.data() + r.at;
    auto u16 = [&p](int at) { return p[at] | p[at + 1] << 8; };
    size_t inked = 0;
    for (Glyph& g : glyphs_) {
        g = {u16(2),
             u16(4),
             p[6],
             p[7],
             static_cast<int8_t>(p[8]),
             static_cast<int8_t>(p[9]),
             static_cast<int16_t>(u16(0))};
        if (g.x + g.w > w || g.y + g.h > h) return bad("the baked atlas has a glyph outside it");
        Place(g);
        inked += static_cast<size_t>(g.w * g.h);
        p += kGlyphBytes;
    }
    const int pairs = u16(0);
    r.at += kCount * kGlyphBytes + 2;
    if (data.size() - r.at < static_cast<size_t>(pairs) * 4) return bad("the baked atlas is cut short");
    kern_.assign(kCount * kCount, 0);
    p = data.data() + r.at;
    for (int i = 0; i < pairs; ++i) {
        const int a = p[i], b = p[pairs + i];
        if (a >= kCount || b >= kCount) return bad("the baked atlas has a bad kerning table");
        kern_[static_cast<size_t>(a * kCount + b)] =
            static_cast<float>(static_cast<int16_t>(u16(2 * pairs + 2 * i))) * fontUnit_;
    }
    r.at += static_cast<size_t>(pairs) * 4;
    size_t next[kRuns], end[kRuns];
    for (int k = 0; k < kRuns - 1; ++k) {
        uint32_t n = 0;
        if (!r.Get(n)) return bad("the baked atlas is cut short");
        end[k] = n;
    }
    if (data.size() - r.at != inked) return bad("the baked atlas has the wrong number of pixels");
    if (end[0] > inked || end[1] > inked - end[0] || end[2] > inked - end[0] - end[1])
        return bad("the baked atlas's runs hold more pixels than its glyphs");
    end[3] = inked - end[0] - end[1] - end[2];
    for (size_t k = 0, start = r.at; k < kRuns; ++k) {
        next[k] = start;
        start += end[k];
        end[k] = start;
    }
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const auto stride = static_cast<size_t>(w);
    int order[kCount];
    for (int n = BitmapOrder(glyphs_, order), i = 0; i < n; ++i) {
        const Glyph& g = glyphs_[order[i]];
        uint8_t* px = pixels.data() + static_cast<size_t>(g.y) * stride + static_cast<size_t>(g.x);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const Guess guess = GuessAt(px, stride, x, y);
                if (next[guess.run] == end[guess.run])
                    return bad("the baked atlas's runs do not match its glyphs");
                px[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] =
                    static_cast<unsigned char>(data[next[guess.run]++] + guess.value);
            }
    }
    sdfSpread = spread;
    return true;
}

float Font::Layout(const std::string& text, std::vector<GlyphQuad>& out) const {
    float pen = 0;
    int prev = -1;
    for (unsigned char ch : text) {
        int i = (ch >= kFirst && ch < kFirst + kCount) ? ch - kFirst : '?' - kFirst;
        if (ch >= 0x80 && (ch & 0xC0) == 0x80) continue;  // UTF-8 continuation: one '?' per code point
        if (prev >= 0) pen += kern_[static_cast<size_t>(prev * kCount + i)];
        const Glyph& g = glyphs_[i];
        if (g.x1 > g.x0) out.push_back({pen + g.x0, g.y0, pen + g.x1, g.y1, g.u0, g.v1, g.u1, g.v0});
        pen += g.advance;
        prev = i;
    }
    return pen;
}

std::shared_ptr<FontFace> Font::Face() const {
    auto face = std::make_shared<FontFace>();
    static_assert(FontFace::kFirst == kFirst && FontFace::kCount == kCount);
    for (int i = 0; i < kCount; ++i) {
        const Glyph& g = glyphs_[i];
        // v0 is the bitmap's top row, which sits at the box's top (y1).
        face->glyphs[i] = {g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.advance, g.w > 0 || i == 0};
    }
    face->kerning = kern_;
    face->sdfSpread = sdfSpread;
    return face;
}

float Font::Measure(const std::string& text) const {
    std::vector<GlyphQuad> q;
    return Layout(text, q);
}

}  // namespace sw::gl
