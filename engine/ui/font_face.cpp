// Font metrics from stb_truetype, and the installed face.
#include "engine/ui/font_face.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/io/read_file.h"
#include "engine/ui/truetype_check.h"
#include "stb_truetype.h"

namespace sw {

namespace {
struct InstalledFace {
    std::shared_ptr<FontFace> face;
};
// Returns a reference to the stored pointer, so assigning through it changes the installed face.
std::shared_ptr<FontFace>& Installed() {
    return Services::Current().Get<InstalledFace>().face;
}

}  // namespace

// An accented e in UTF-8 is the bytes C3 A9: C3 maps to '?', index 31, and A9 returns -1, so the
// character counts once. Control characters such as a tab also become '?'.
int FontFace::GlyphIndex(unsigned char c) {
    if (c >= 0x80 && (c & 0xC0) == 0x80) return -1;
    return (c >= kFirst && c < kFirst + kCount) ? c - kFirst : '?' - kFirst;
}

// `a` is the left glyph and picks the row, `b` the right one and picks the column: A (33) before V
// (54) is entry 33 * 95 + 54 = 3189. A negative `a` means nothing comes before; `b` must be a
// valid index.
float FontFace::Kern(int a, int b) const {
    if (a < 0 || kerning.empty()) return 0;
    return kerning[static_cast<size_t>(a * kCount + b)];
}

void FontFace::WarnNoInk(const std::string& text, int glyph) const {
    if (glyph < 0 || glyph >= kCount || warnedNoInk[static_cast<size_t>(glyph)]) return;
    warnedNoInk[static_cast<size_t>(glyph)] = true;
    Log::Warning("font: \"{0}\" has '{1}', which the atlas has no ink for", text,
                 std::string(1, static_cast<char>(kFirst + glyph)));
}

float FontFace::Measure(const std::string& text) const {
    float pen = 0;
    int prev = -1;
    for (unsigned char c : text) {
        int i = GlyphIndex(c);
        // Skips without touching `prev`, so kerning still pairs the glyphs on either side of a
        // continuation byte.
        if (i < 0) continue;
        pen += Kern(prev, i) + glyphs[i].advance;
        prev = i;
    }
    return pen;
}

// Returns null with `error` set on failure. Only numbers are copied into the face, so the file's
// bytes can go when this returns, but they must outlive `info`, which points into them.
std::shared_ptr<FontFace> FontFace::LoadTrueType(const std::string& path, std::string& error) {
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        error = "font " + path + ": cannot open the file";
        return nullptr;
    }
    const std::vector<unsigned char> ttf(bytes.begin(), bytes.end());
    stbtt_fontinfo info;
    // A file shorter than the 12-byte table header is not handed to stb, which would read past its
    // end; -1 marks it as having no font.
    const int offset = ttf.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    // stb_truetype trusts the file: what it reads is checked first.
    if (const std::string problem = TrueTypeProblem(ttf, offset); !problem.empty()) {
        error = "font " + path + ": not a TrueType font (" + problem + ")";
        return nullptr;
    }
    if (!stbtt_InitFont(&info, ttf.data(), offset)) {
        error = "font " + path + ": not a TrueType font";
        return nullptr;
    }
    int hx0, hy0, hx1, hy1;
    stbtt_GetCodepointBox(&info, 'H', &hx0, &hy0, &hx1, &hy1);
    float cap = static_cast<float>(hy1 - hy0);
    if (cap <= 0) {
        error = "font " + path + ": has no capital H to measure by";
        return nullptr;
    }
    auto face = std::make_shared<FontFace>();
    for (int i = 0; i < kCount; ++i) {
        int adv, lsb, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&info, kFirst + i, &adv, &lsb);
        FontGlyph& g = face->glyphs[i];
        // Font units divided by the capital's height: an advance of 1050 with a 700-unit H becomes
        // 1.5.
        g.advance = static_cast<float>(adv) / cap;
        // A glyph without an outline, such as the space, returns 0 and keeps its zero box while
        // its advance still counts.
        if (stbtt_GetCodepointBox(&info, kFirst + i, &x0, &y0, &x1, &y1)) {
            g.x0 = static_cast<float>(x0) / cap;
            g.y0 = static_cast<float>(y0) / cap;
            g.x1 = static_cast<float>(x1) / cap;
            g.y1 = static_cast<float>(y1) / cap;
        }
    }
    face->kerning.assign(kCount * kCount, 0);
    for (int a = 0; a < kCount; ++a)
        for (int b = 0; b < kCount; ++b)
            face->kerning[static_cast<size_t>(a * kCount + b)] =
                static_cast<float>(stbtt_GetCodepointKernAdvance(&info, kFirst + a, kFirst + b)) / cap;
    return face;
}

// Leaves `kerning` empty, which Kern reads as no adjustment. A plain letter advances 0.8 and its
// box runs from 0.06 to 0.74, standing on the baseline at full capital height.
std::shared_ptr<FontFace> FontFace::Approximate() {
    auto face = std::make_shared<FontFace>();
    for (int i = 0; i < kCount; ++i) {
        const char c = static_cast<char>(kFirst + i);
        float adv = 0.8f;
        if (c == ' ')
            adv = 0.35f;
        else if (std::string_view("il.,;:'!|`").find(c) != std::string_view::npos)
            adv = 0.38f;
        else if (std::string_view("mwMW@").find(c) != std::string_view::npos)
            adv = 1.15f;
        FontGlyph& g = face->glyphs[i];
        g.advance = adv;
        if (c != ' ') {
            g.x0 = 0.06f;
            g.x1 = adv - 0.06f;
            g.y1 = 1;
        }
    }
    return face;
}

const FontFace& FontFace::Current() {
    // Filled on first use. Installing a null face therefore brings the approximate one back at the
    // next call.
    if (!Installed()) Installed() = Approximate();
    return *Installed();
}

void FontFace::Install(std::shared_ptr<FontFace> face) {
    Installed() = std::move(face);
}

std::string FindFontFile(const std::string& exeDir) {
    const auto exists = FileReadable;
    // A path from the environment that cannot be read is passed over, and the search goes on.
    if (const char* env = std::getenv("STACKWAY_FONT"); env && exists(env)) return env;
    if (!exeDir.empty())
        for (const char* rel : {"/fonts/", "/../fonts/", "/../../fonts/", "/../share/stackway/fonts/"}) {
            std::string p = exeDir + rel + "Comfortaa-Bold.ttf";
            if (exists(p)) return p;
        }
    for (const char* p :
         {"/fonts/Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"})
        if (exists(p)) return p;
    return "";
}

}  // namespace sw
