// Font baking with stb_truetype's distance fields, packed on shelves. The
// build runs it once (stackway-fontbake); the web bundle leaves it out.
#if !defined(__EMSCRIPTEN__) || defined(STACKWAY_FONT_BAKER)
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ui/truetype_check.h"
#include "platform/gl/font.h"
#include "stb_truetype.h"

namespace sw::gl {

namespace {
constexpr int kFirst = 32, kCount = 95;
}  // namespace

bool Font::Bake(const std::vector<unsigned char>& ttf, const std::string& name, std::string& error,
                const BakeOptions& options) {
    stbtt_fontinfo info;
    const int offset = ttf.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0) {
        error = "font " + name + ": neither a baked atlas nor a TrueType font";
        return false;
    }
    // stb_truetype trusts the file: what it reads is checked first.
    if (const std::string problem = TrueTypeProblem(ttf, offset); !problem.empty()) {
        error = "font " + name + ": " + problem;
        return false;
    }
    if (!stbtt_InitFont(&info, ttf.data(), offset)) {
        error = "font " + name + ": neither a baked atlas nor a TrueType font";
        return false;
    }
    const float kBakePixels = std::max(options.emPixels, 8.0f);
    // The ramp keeps its width in layout units at any size, so outlines look alike.
    const int kPad = std::max(2, static_cast<int>(std::lround(8.0f * kBakePixels / 56.0f)));
    float scale = stbtt_ScaleForPixelHeight(&info, kBakePixels);
    int hx0, hy0, hx1, hy1;
    stbtt_GetCodepointBox(&info, 'H', &hx0, &hy0, &hx1, &hy1);
    float capPx = static_cast<float>(hy1 - hy0) * scale;
    if (capPx <= 0) capPx = kBakePixels * 0.7f;
    float unit = 1.0f / capPx;  // pixels to layout units

    // pixel_dist_scale: 128 / kPad maps the padding onto the lower half of the byte range.
    const unsigned char onEdge = 128;
    const float distScale = 128.0f / kPad;
    struct Bitmap {
        unsigned char* data;
        int w, h, xoff, yoff;
    };
    std::vector<Bitmap> bitmaps(kCount);
    atlasWidth = 1024;
    int x = 1, y = 1, shelf = 0;
    std::vector<std::pair<int, int>> places(kCount);
    for (int i = 0; i < kCount; ++i) {
        Bitmap& b = bitmaps[static_cast<size_t>(i)];
        const bool inked =
            options.glyphs.empty() || options.glyphs.find(static_cast<char>(kFirst + i)) != std::string::npos;
        b.data = !inked ? nullptr
                        : stbtt_GetCodepointSDF(&info, scale, kFirst + i, kPad, onEdge, distScale, &b.w, &b.h,
                                                &b.xoff, &b.yoff);
        if (!b.data) b.w = b.h = b.xoff = b.yoff = 0;
        if (x + b.w + 1 > atlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        places[static_cast<size_t>(i)] = {x, y};
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    atlasHeight = 1;
    while (atlasHeight < y + shelf + 1) atlasHeight *= 2;
    pixels.assign(static_cast<size_t>(atlasWidth * atlasHeight), 0);
    for (int i = 0; i < kCount; ++i) {
        Bitmap& b = bitmaps[static_cast<size_t>(i)];
        auto [px, py] = places[static_cast<size_t>(i)];
        for (int r = 0; r < b.h; ++r)
            for (int c = 0; c < b.w; ++c)
                pixels[static_cast<size_t>((py + r) * atlasWidth + px + c)] = b.data[r * b.w + c];
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&info, kFirst + i, &adv, &lsb);
        Glyph& g = glyphs_[i];
        g.advance = static_cast<float>(adv) * scale * unit;
        g.u0 = static_cast<float>(px) / static_cast<float>(atlasWidth);
        g.v0 = static_cast<float>(py) / static_cast<float>(atlasHeight);
        g.u1 = static_cast<float>(px + b.w) / static_cast<float>(atlasWidth);
        g.v1 = static_cast<float>(py + b.h) / static_cast<float>(atlasHeight);
        g.x0 = static_cast<float>(b.xoff) * unit;
        g.x1 = static_cast<float>(b.xoff + b.w) * unit;
        g.y0 = -static_cast<float>(b.yoff + b.h) * unit;  // y up: bottom of the box
        g.y1 = -static_cast<float>(b.yoff) * unit;
        if (b.data) stbtt_FreeSDF(b.data, nullptr);
    }
    kern_.assign(kCount * kCount, 0);
    for (int a = 0; a < kCount; ++a)
        for (int b = 0; b < kCount; ++b)
            kern_[static_cast<size_t>(a * kCount + b)] =
                static_cast<float>(stbtt_GetCodepointKernAdvance(&info, kFirst + a, kFirst + b)) * scale *
                unit;
    sdfSpread = kPad * unit;
    return true;
}

}  // namespace sw::gl
#endif
