// UI draw data: images and text turned into quads, by a walk over the canvases
// that also records where every element landed.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/ui/font_face.h"
#include "engine/ui/image_size.h"
#include "engine/ui/ui_internal.h"

namespace sw {

using namespace detail;

namespace {

// Both members are references, so a context owns nothing and must not outlive the frame's draw
// list or the font.
struct DrawContext {
    UIDrawList& list;
    const FontFace& font;
};

// The box is passed apart from the corner because a quad may cover only part of it. For a box 100
// by 40 at the origin, the corner (100, 40) stores offset (50, 20) and half size (50, 20).
void Corner(UIVertex& v, float x, float y, float u, float t, Color c, const Rect& box, float radius,
            UIVertexMode mode) {
    v.pos = {x, y};
    v.uv = {u, t};
    v.color = c;
    v.outline = {0, 0, 0, 0};
    v.box[0] = x - (box.x + box.w * 0.5f);
    v.box[1] = y - (box.y + box.h * 0.5f);
    v.box[2] = box.w * 0.5f;
    v.box[3] = box.h * 0.5f;
    v.radius = radius;
    v.mode = static_cast<float>(mode);
}

// A quad covering q with uvs uv (u0, v0, u1, v1), masked by the rounded `box`.
void BoxQuad(DrawContext& d, const Rect& q, const float uv[4], Color c, const Rect& box, float radius,
             UIVertexMode mode, const std::string& texture, const Rect& clip) {
    // Drops the cells that a zero border or a fillAmount of 0 leaves without area.
    if (q.Empty()) return;
    UIVertex v[4];
    Corner(v[0], q.x, q.y, uv[0], uv[1], c, box, radius, mode);
    Corner(v[1], q.x + q.w, q.y, uv[2], uv[1], c, box, radius, mode);
    Corner(v[2], q.x + q.w, q.y + q.h, uv[2], uv[3], c, box, radius, mode);
    Corner(v[3], q.x, q.y + q.h, uv[0], uv[3], c, box, radius, mode);
    d.list.AddQuad(v, texture, UIMaterial::Default, clip);
}

// `s` is screen pixels per canvas unit and `alpha` is the product of the groups above. With no
// sprite the mode stays Fill and the rect is drawn in plain colour.
void DrawImage(DrawContext& d, const Image& img, const Rect& rect, Vec2 s, float alpha, const Rect& clip) {
    Color c = img.color;
    c.a *= alpha;
    if (c.a <= 0 || rect.Empty()) return;
    // The smaller axis scale keeps corners round when x and y are scaled differently.
    float radius = img.cornerRadius * std::min(s.x, s.y);
    static const std::string kNoTexture;
    const std::string* image = &kNoTexture;  // not copied: the draw list keeps its own
    UIVertexMode mode = UIVertexMode::Fill;
    const Sprite* sp = img.activeSprite();
    if (sp && sp->shape == Sprite::Shape::Image) {
        image = &sp->image;
        mode = UIVertexMode::Image;
    } else if (sp) {
        // A described icon: its shape in its colour, ringed in its accent.
        c = {c.r * sp->color.r, c.g * sp->color.g, c.b * sp->color.b, c.a * sp->color.a};
        // The ring takes the alpha of the groups but not the image's tint, which reaches only the
        // fill through `c`.
        Color accent = sp->accent;
        accent.a *= alpha;
        // The shape's number travels in u, equal at all four corners so that interpolation across
        // the quad leaves it unchanged.
        const float uv[4] = {static_cast<float>(sp->shape), 0, static_cast<float>(sp->shape), 0};
        UIVertex v[4];
        const float xs[4] = {rect.x, rect.x + rect.w, rect.x + rect.w, rect.x};
        const float ys[4] = {rect.y, rect.y, rect.y + rect.h, rect.y + rect.h};
        for (int k = 0; k < 4; ++k) {
            // For shapes the radius slot holds the ring's width, 6% of the shorter side: 3 pixels
            // on a 100 by 50 rect. This branch returns early, so type and cornerRadius don't
            // affect shapes.
            Corner(v[k], xs[k], ys[k], uv[0], uv[1], c, rect, std::min(rect.w, rect.h) * 0.06f,
                   UIVertexMode::Shape);
            v[k].outline = accent;
        }
        d.list.AddQuad(v, "", UIMaterial::Default, clip);
        return;
    }
    // Limited to half of each side, so opposite corners can't overlap: a radius of 50 on a 60 by
    // 40 rect becomes 20.
    radius = std::min({radius, rect.w * 0.5f, rect.h * 0.5f});
    Rect box = rect;
    float uv[4] = {0, 0, 1, 1};
    // Box and u are cut by the same fraction, so the picture is cropped rather than squeezed: 0.25
    // of a 200 pixel rect draws 50 pixels with u ending at 0.25.
    if (img.type == Image::Type::Filled) {
        const float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
        box.w *= f;
        uv[2] = f;
    }
    // Without an image, exactly four border values and a known image size, a Sliced image is drawn
    // stretched, like Simple.
    if (img.type == Image::Type::Sliced && mode == UIVertexMode::Image && img.border.size() == 4) {
        const ImageSize size = ImageSizeOf(*image);
        if (size.width > 0 && size.height > 0) {
            // Border widths on screen: image pixels times the canvas scale, shrunk to fit a small rect.
            float l = img.border[0] * s.x, b = img.border[1] * s.y, r = img.border[2] * s.x,
                  t = img.border[3] * s.y;
            // Opposite borders shrink by one factor and keep their proportion: 30 and 30 on a 40
            // pixel rect become 20 each, leaving no middle. With both borders 0 the test fails, so
            // nothing is divided by zero.
            const float fx = (l + r) > rect.w ? rect.w / (l + r) : 1,
                        fy = (t + b) > rect.h ? rect.h / (t + b) : 1;
            l *= fx;
            r *= fx;
            t *= fy;
            b *= fy;
            const float xs[4] = {rect.x, rect.x + l, rect.x + rect.w - r, rect.x + rect.w};
            const float ys[4] = {rect.y, rect.y + t, rect.y + rect.h - b, rect.y + rect.h};
            // Texture cuts use the unshrunk border: 16 pixels of a 64 pixel image is 0.25 however
            // small the rect. Rows run from the top down, so the top border, index 3, comes first
            // and the bottom one, index 1, last.
            const float us[4] = {0, img.border[0] / static_cast<float>(size.width),
                                 1 - img.border[2] / static_cast<float>(size.width), 1};
            const float vs[4] = {0, img.border[3] / static_cast<float>(size.height),
                                 1 - img.border[1] / static_cast<float>(size.height), 1};
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    const float q[4] = {us[col], vs[row], us[col + 1], vs[row + 1]};
                    // The whole rect is the mask for each cell, so rounding applies at the rect's
                    // outer corners and not at the inner seams.
                    BoxQuad(d, {xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]}, q, c, rect,
                            radius, mode, *image, clip);
                }
            return;
        }
    }
    BoxQuad(d, box, uv, c, box, radius, mode, *image, clip);
}

// Byte offsets into the label's string, valid only while that string is unchanged.
struct LineSpan {
    size_t start, length;
};

// Width in units of capital height; the caller multiplies by `cap`. Its stepping must match the
// glyph loop in DrawText, or centred and right-aligned lines would be misplaced. Bytes without a
// glyph add no width and leave `prev` alone, so kerning reaches across them.
float MeasureSpan(const FontFace& font, const std::string& text, size_t start, size_t length) {
    float pen = 0;
    int prev = -1;
    for (size_t k = start; k < start + length; ++k) {
        const int i = FontFace::GlyphIndex(static_cast<unsigned char>(text[k]));
        if (i < 0) continue;
        pen += font.Kern(prev, i) + font.glyphs[i].advance;
        prev = i;
    }
    return pen;
}

// Lines of `text` no wider than maxWidth (layout units), breaking at spaces and
// '\n'; a word wider than a line stays whole. Spans into `text`, no copies.
void WrapLines(const FontFace& font, const std::string& text, float maxWidth, std::vector<LineSpan>& lines) {
    lines.clear();
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t lineStart = start, lineEnd = start;  // the line so far: [lineStart, lineEnd)
        bool empty = true;
        // `<=` lets an empty paragraph run once, so a blank line, or the one after a trailing
        // '\n', still gets an empty span and takes up height.
        for (size_t i = start; i <= end;) {
            size_t sp = text.find(' ', i);
            if (sp == std::string::npos || sp > end) sp = end;
            // Measures from the line's start to the end of the next word. If "aa bb cc" has room
            // for five characters, "cc" overflows: the span (0, 5) is stored and the next line
            // starts at 6, the space at 5 belonging to neither. `empty` lets the first word
            // through at any width.
            if (!empty && MeasureSpan(font, text, lineStart, sp - lineStart) > maxWidth) {
                lines.push_back({lineStart, lineEnd - lineStart});
                lineStart = i;
            }
            lineEnd = sp;
            empty = false;
            i = sp + 1;
        }
        lines.push_back({lineStart, lineEnd - lineStart});
        if (end == text.size()) break;
        start = end + 1;
    }
}

void DrawText(DrawContext& d, const Text& t, const Rect& rect, Vec2 s, float alpha, const Rect& clip) {
    Color c = t.color;
    c.a *= alpha;
    if (t.text.empty() || c.a <= 0) return;
    // The vertical scale alone sets the size, so letters keep their proportions. A fontSize of 40
    // at scale 2 gives an em of 80 and capitals of 56 pixels.
    const float em = t.fontSize * s.y, cap = em * 0.7f;
    if (cap <= 0) return;
    const FontFace& font = d.font;
    // Kept across calls: no allocation once grown.
    std::vector<LineSpan>& lines = Services::Current().Get<std::vector<LineSpan>>();
    // The width is converted to capital heights, the unit MeasureSpan returns: 560 pixels at a cap
    // of 56 wraps at 10. With wrap off or a rect of no width, the huge limit leaves only '\n' to
    // break lines.
    WrapLines(font, t.text, t.wrap && rect.w > 0 ? rect.w / cap : 1e30f, lines);
    const float lineH = em * 1.2f * t.lineSpacing, total = lineH * static_cast<float>(lines.size());
    // Relies on the order of Text::Anchor, three columns to a row: MiddleRight is 5, so column 2,
    // row 1. Reordering the enum would move labels.
    const int a = static_cast<int>(t.alignment), col = a % 3, row = a / 3;
    float top = row == 0 ? rect.y : row == 1 ? rect.y + (rect.h - total) * 0.5f : rect.y + rect.h - total;
    Color outline = t.outlineColor;
    outline.a *= alpha;
    // One screen pixel in distance units keeps edges crisp at any size.
    const float smooth = std::clamp(0.5f / std::max(font.sdfSpread * cap, 0.5f), 0.01f, 0.4f);
    const float outlineWidth = outline.a > 0 ? 0.16f : 0.0f;
    for (const LineSpan& line : lines) {
        const float width = MeasureSpan(font, t.text, line.start, line.length) * cap;
        float pen = col == 0 ? rect.x : col == 1 ? rect.x + (rect.w - width) * 0.5f : rect.x + rect.w - width;
        // Centres the capitals in the line: with a line of 96 and a cap of 56 the baseline is 76
        // below the top, leaving 20 above and 20 below.
        const float baseline = top + (lineH + cap) * 0.5f;
        int prev = -1;
        for (size_t k = line.start; k < line.start + line.length; ++k) {
            const int i = FontFace::GlyphIndex(static_cast<unsigned char>(t.text[k]));
            if (i < 0) continue;
            pen += font.Kern(prev, i) * cap;
            const FontGlyph& g = font.glyphs[i];
            if (!g.ink) font.WarnNoInk(t.text, i);
            // Glyphs without width, such as blanks, add no quad but still advance the pen.
            if (g.x1 > g.x0) {
                UIVertex v[4];
                // Glyph boxes are measured upward from the baseline while the screen's y runs
                // down, so g.y1 becomes the upper edge.
                const float x0 = pen + g.x0 * cap, x1 = pen + g.x1 * cap, y0 = baseline - g.y1 * cap,
                            y1 = baseline - g.y0 * cap;
                const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
                const float uv[4][2] = {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}};
                for (int k = 0; k < 4; ++k) {
                    v[k].pos = {xy[k][0], xy[k][1]};
                    v[k].uv = {uv[k][0], uv[k][1]};
                    v[k].color = c;
                    v[k].outline = outline;
                    v[k].box[0] = smooth;
                    v[k].box[1] = outlineWidth;
                    v[k].mode = static_cast<float>(UIVertexMode::Glyph);
                }
                d.list.AddQuad(v, "", UIMaterial::Default, clip);
            }
            pen += g.advance * cap;
            prev = i;
        }
        top += lineH;
    }
}

// What the whole traversal shares; state that differs by branch is passed to Visit by value.
struct Walk {
    UIFrame& out;
    DrawContext draw;
    float screenH;
};

// Draws an object before its children and the children in order, which puts later siblings on top.
// Alpha, clip and the two flags are copies, so a change made here reaches the subtree but not the
// siblings.
void Visit(Walk& w, GameObject* go, const Box& parent, Vec2 s, float alpha, Rect clip, bool interactable,
           bool blocks, bool canvasRoot) {
    if (!go->IsAlive() || !go->activeSelf()) return;
    const Box box = canvasRoot ? parent : Place(go, parent, s);
    if (const CanvasGroup* g = EnabledComponent<CanvasGroup>(go)) {
        // Groups nest by product and by logical and: 0.5 inside 0.5 gives 0.25, and an inner group
        // can't switch back on what an outer one turned off.
        alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        interactable = interactable && g->interactable;
        blocks = blocks && g->blocksRaycasts;
    }
    // Must precede the visit to the children, so that a fill rect below the slider is placed by
    // this frame's value.
    if (Slider* slider = EnabledComponent<Slider>(go)) slider->ApplyFill();
    UIElement e;
    e.object = go;
    e.rect = ToScreen(box, w.screenH);
    e.clip = clip;
    e.alpha = alpha;
    e.scale = s;
    e.interactable = interactable;
    // An invisible object is still recorded and its children still visited, since a child may lie
    // outside its parent's rect.
    e.visible = alpha > 0 && !e.rect.Intersect(clip).Empty();
    bool target = false;
    for (auto& c : go->components()) {
        if (!c->IsAlive()) continue;
        if (auto* img = KindCast<Image>(c.get()); img && img->enabled()) {
            target = target || img->raycastTarget;
            if (e.visible) DrawImage(w.draw, *img, e.rect, s, alpha, clip);
        } else if (auto* text = KindCast<Text>(c.get()); text && text->enabled()) {
            target = target || text->raycastTarget;
            if (e.visible) DrawText(w.draw, *text, e.rect, s, alpha, clip);
        }
    }
    // `interactable` is left out on purpose of the hit test: such an element still takes the
    // press, and the flag is recorded separately.
    e.raycast = target && blocks && e.visible;
    // An index rather than a reference, because the children's push_back may reallocate the
    // vector.
    const size_t at = w.out.elements.size();
    w.out.elements.push_back(e);
    // Narrowed only after the object's own graphics are drawn and recorded, so the scroll view
    // itself keeps the outer clip and its children get the smaller one.
    if (const ScrollRect* sr = EnabledComponent<ScrollRect>(go)) {
        Rect view = e.rect;
        if (GameObject* vp = sr->viewport ? sr->viewport->gameObject() : nullptr) UI::ScreenRect(vp, view);
        clip = clip.Intersect(view);
    }
    for (Transform* child : go->transform()->children())
        Visit(w, child->gameObject(), box, s, alpha, clip, interactable, blocks, false);
    // Set after the recursion, so it marks the end of the indices of the whole subtree, not just
    // of this object.
    w.out.elements[at].drawEnd = static_cast<uint32_t>(w.out.draw.indices.size());
}

// Refresh and Latest both hand out this one object, so a reference kept from either sees its
// contents replaced by the next Refresh.
UIFrame& Shared() {
    return Services::Current().Get<UIFrame>();
}

}  // namespace

// The quad is its own mask box with radius 0, which gives square corners.
void detail::FillQuad(UIDrawList& list, const Rect& q, Color c, const Rect& clip) {
    DrawContext d{list, FontFace::Current()};
    const float uv[4] = {0, 0, 1, 1};
    BoxQuad(d, q, uv, c, q, 0, UIVertexMode::Fill, "", clip);
}

// Lays out and draws in one pass, from the Screen values current at the call. The focus ring comes
// after the last canvas, so that its quads lie over all of them.
void UI::Build(UIFrame& out) {
    out.elements.clear();
    out.draw.Clear();
    out.width = Screen::width;
    out.height = Screen::height;
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    Walk walk{out, {out.draw, FontFace::Current()}, h};
    const Rect screen{0, 0, w, h};
    auto& canvases = CanvasScratch();
    Canvases(canvases);
    for (auto [canvas, order] : canvases) {
        // Each canvas has its own scale, equal on both axes, but its root box is the full screen
        // in pixels.
        const float s = CanvasScale(canvas, w, h);
        Visit(walk, canvas, Box{0, 0, w, h}, {s, s}, 1, screen, true, true, true);
    }
    FocusRing(out);
}

const UIFrame& UI::Refresh() {
    Build(Shared());
    return Shared();
}

// Does no layout: changes made to widgets since the last Refresh don't show here.
const UIFrame& UI::Latest() {
    return Shared();
}

}  // namespace sw
