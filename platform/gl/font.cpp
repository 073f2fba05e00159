// The baked atlas file and text layout.
//
// File layout, little-endian: the magic "SWSDF1\n\0", width, height (int32),
// spread (float32), 95 glyphs of 9 float32 (u0 v0 u1 v1 x0 y0 x1 y1 advance),
// the kerning pairs (int32 count, then byte a, byte b, float32 adjustment each),
// then the pixels row by row, each byte stored as its difference to the guess
// left + above - above-left: on a distance ramp the guess is nearly exact, so
// the stored bytes are mostly zeros, which the web server's compression
// shrinks to a fraction of the raw field.
#include "platform/gl/font.h"

#include <cstdio>
#include <cstring>

#include "engine/io/read_file.h"

namespace sw::gl {

namespace {
constexpr int kFirst = 32, kCount = 95;
constexpr char kMagic[8] = {'S', 'W', 'S', 'D', 'F', '1', '\n', '\0'};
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
// The pixel predicted from its decoded neighbours, clamped to a byte.
unsigned char Guess(const std::vector<unsigned char>& px, int w, int x, int y) {
    auto at = [&](int cx, int cy) {
        return (cx < 0 || cy < 0)
                   ? 0
                   : static_cast<int>(
                         px[static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx)]);
    };
    const int g = at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
    return static_cast<unsigned char>(g < 0 ? 0 : g > 255 ? 255 : g);
}
}  // namespace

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
    Put<float>(out, sdfSpread);
    for (const Glyph& g : glyphs_)
        for (float v : {g.u0, g.v0, g.u1, g.v1, g.x0, g.y0, g.x1, g.y1, g.advance}) Put<float>(out, v);
    int32_t pairs = 0;
    for (float k : kern_) pairs += k != 0;
    Put<int32_t>(out, pairs);
    for (int a = 0; a < kCount; ++a)
        for (int b = 0; b < kCount; ++b)
            if (float k = kern_[static_cast<size_t>(a * kCount + b)]; k != 0) {
                out.push_back(static_cast<unsigned char>(a));
                out.push_back(static_cast<unsigned char>(b));
                Put<float>(out, k);
            }
    const size_t at = out.size();
    out.resize(at + pixels.size());
    for (int y = 0; y < atlasHeight; ++y)
        for (int x = 0; x < atlasWidth; ++x) {
            const size_t i = static_cast<size_t>(y * atlasWidth + x);
            out[at + i] = static_cast<unsigned char>(pixels[i] - Guess(pixels, atlasWidth, x, y));
        }
    return out;
}

bool Font::Deserialize(const std::vector<unsigned char>& data, const std::string& name, std::string& error) {
    Reader r{data};
    r.at = sizeof kMagic;
    int32_t w = 0, h = 0, pairs = 0;
    float spread = 0;
    auto bad = [&](const char* what) {
        error = "font " + name + ": " + what;
        pixels.clear();
        return false;
    };
    if (!r.Get(w) || !r.Get(h) || !r.Get(spread)) return bad("the baked atlas is cut short");
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return bad("the baked atlas has an impossible size");
    for (Glyph& g : glyphs_)
        for (float* v : {&g.u0, &g.v0, &g.u1, &g.v1, &g.x0, &g.y0, &g.x1, &g.y1, &g.advance})
            if (!r.Get(*v)) return bad("the baked atlas is cut short");
    if (!r.Get(pairs) || pairs < 0 || pairs > kCount * kCount)
        return bad("the baked atlas has a bad kerning table");
    kern_.assign(kCount * kCount, 0);
    for (int32_t i = 0; i < pairs; ++i) {
        uint8_t a = 0, b = 0;
        float k = 0;
        if (!r.Get(a) || !r.Get(b) || !r.Get(k)) return bad("the baked atlas is cut short");
        if (a >= kCount || b >= kCount) return bad("the baked atlas has a bad kerning table");
        kern_[static_cast<size_t>(a * kCount + b)] = k;
    }
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (data.size() - r.at != n) return bad("the baked atlas has the wrong number of pixels");
    pixels.resize(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            pixels[i] = static_cast<unsigned char>(data[r.at + i] + Guess(pixels, w, x, y));
        }
    atlasWidth = w;
    atlasHeight = h;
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
        face->glyphs[i] = {g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.advance};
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
