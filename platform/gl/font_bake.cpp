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
    std::vector<int> order;  // tallest first, so each shelf wastes little
    int area = 0;
    for (int i = 0; i < kCount; ++i) {
        Bitmap& b = bitmaps[static_cast<size_t>(i)];
        const bool inked =
            options.glyphs.empty() || options.glyphs.find(static_cast<char>(kFirst + i)) != std::string::npos;
        b.data = !inked ? nullptr
                        : stbtt_GetCodepointSDF(&info, scale, kFirst + i, kPad, onEdge, distScale, &b.w, &b.h,
                                                &b.xoff, &b.yoff);
        if (!b.data || b.w > 255 || b.h > 255) {
            if (b.data) stbtt_FreeSDF(b.data, nullptr);
            b = {nullptr, 0, 0, 0, 0};
        }
        area += (b.w + 1) * (b.h + 1);
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return bitmaps[static_cast<size_t>(a)].h > bitmaps[static_cast<size_t>(b)].h;
    });
    atlasWidth = 64;
    while (atlasWidth * atlasWidth < area) atlasWidth *= 2;
    // One empty pixel between bitmaps keeps the linear filter from mixing neighbours.
    int x = 1, y = 1, shelf = 0;
    for (int i : order) {
        const Bitmap& b = bitmaps[static_cast<size_t>(i)];
        if (x + b.w + 1 > atlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        Glyph& g = glyphs_[i];
        g = {};
        g.x = x;
        g.y = y;
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    atlasHeight = y + shelf + 1;
    pixelUnit_ = unit;
    fontUnit_ = scale * unit;
    pixels.assign(static_cast<size_t>(atlasWidth * atlasHeight), 0);
    const int step = std::max(options.farStep, 1);
    auto keep = [step](int v) {
        constexpr int kNear = 56;  // levels each side of the edge kept exact: the outline lies within
        if (step == 1 || (v > onEdge - kNear && v < onEdge + kNear)) return v;
        return std::clamp((v + step / 2) / step * step, 0, 255);
    };
    for (int i = 0; i < kCount; ++i) {
        Bitmap& b = bitmaps[static_cast<size_t>(i)];
        Glyph& g = glyphs_[i];
        for (int r = 0; r < b.h; ++r)
            for (int c = 0; c < b.w; ++c)
                pixels[static_cast<size_t>((g.y + r) * atlasWidth + g.x + c)] =
                    static_cast<unsigned char>(keep(b.data[r * b.w + c]));
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&info, kFirst + i, &adv, &lsb);
        g.w = b.w;
        g.h = b.h;
        g.xoff = b.xoff;
        g.yoff = b.yoff;
        g.advanceUnits = adv;
        Place(g);
        if (b.data) stbtt_FreeSDF(b.data, nullptr);
    }
    // Kerning with a character that has no ink never shows, so the web's atlas drops it.
    auto hasInk = [&](int i) { return i == 0 || bitmaps[static_cast<size_t>(i)].data != nullptr; };
    kern_.assign(kCount * kCount, 0);
    for (int a = 0; a < kCount; ++a)
        for (int b = 0; b < kCount; ++b)
            if (hasInk(a) && hasInk(b))
                kern_[static_cast<size_t>(a * kCount + b)] =
                    static_cast<float>(std::clamp(
                        stbtt_GetCodepointKernAdvance(&info, kFirst + a, kFirst + b), -32768, 32767)) *
                    fontUnit_;
    sdfSpread = kPad * unit;
    return true;
}

}  // namespace sw::gl
#endif
