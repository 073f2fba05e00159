// UI frame building, queries and pointer delivery. Sections:
//   [LAYOUT]  rect placement from anchors, pivot, size and scale
//   [DRAW]    images and text into quads
//   [BUILD]   the walk over canvases
//   [QUERY]   what is on screen, paths
//   [INPUT]   presses, drags, clicks, the wheel
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/font_face.h"
#include "engine/ui/image_size.h"

namespace sw {

// [LAYOUT] ---------------------------------------------------------------

namespace {

// A rectangle with y up from the screen's bottom edge: how anchors read.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Turns y-up into y-down, so the box's top edge y1 becomes the rect's y. On a screen 1000 high, a
// box from y 100 to 300 gives y 700 and height 200.
Rect ToScreen(const Box& b, float screenH) { return {b.x0, screenH - b.y1, b.x1 - b.x0, b.y1 - b.y0}; }

// Places `go` inside `parent`; `s` is pixels per unit there, updated for the children.
Box Place(const GameObject* go, const Box& parent, Vec2& s) {
    const RectTransform* rt = go->GetComponent<RectTransform>();
    // An object without a RectTransform has no say in the layout: its children see its parent's
    // box and scale, and its own position and local scale are ignored.
    if (!rt) return parent;
    const Vec3 lp = go->transform()->localPosition(), ls = go->transform()->localScale();
    const float pw = parent.x1 - parent.x0, ph = parent.y1 - parent.y0;
    // Anchors are fractions of the parent: in a parent from 100 to 500, an anchorMin.x of 0.25
    // lands at 200.
    const Vec2 rmin{parent.x0 + pw * rt->anchorMin.x, parent.y0 + ph * rt->anchorMin.y};
    const Vec2 rmax{parent.x0 + pw * rt->anchorMax.x, parent.y0 + ph * rt->anchorMax.y};
    // When both anchors coincide the first part is zero and sizeDelta alone gives the size; when
    // they are apart it is added to the stretched span.
    Vec2 size{rmax.x - rmin.x + rt->sizeDelta.x * s.x, rmax.y - rmin.y + rt->sizeDelta.y * s.y};
    // The pivot's place between the anchors, moved by anchoredPosition and the transform's local
    // position together, both in the parent's units.
    const Vec2 pivot{rmin.x + (rmax.x - rmin.x) * rt->pivot.x + (rt->anchoredPosition.x + lp.x) * s.x,
                     rmin.y + (rmax.y - rmin.y) * rt->pivot.y + (rt->anchoredPosition.y + lp.y) * s.y};
    size = {size.x * ls.x, size.y * ls.y};
    // Must follow the lines above: with the new s, the object's own local scale would count twice
    // in its size and would also shift its position.
    s = {s.x * ls.x, s.y * ls.y};
    Box b;
    // Lays the size out around the fixed pivot point: a width of 240 and pivot.x 0.5 at x 200 give
    // a box from 80 to 320.
    b.x0 = pivot.x - size.x * rt->pivot.x;
    b.y0 = pivot.y - size.y * rt->pivot.y;
    b.x1 = b.x0 + size.x;
    b.y1 = b.y0 + size.y;
    return b;
}

// The first match in component order wins. The cast also accepts classes derived from T, and a
// disabled or dead component is passed over in favour of a later one.
template <class T>
T* EnabledComponent(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive() && t->enabled()) return t;
    return nullptr;
}

// Without an enabled scaler one layout unit is pixelRatio pixels, whatever the screen size.
float CanvasScale(const GameObject* canvas, float w, float h) {
    const CanvasScaler* scaler = EnabledComponent<CanvasScaler>(canvas);
    if (!scaler) return Screen::pixelRatio;
    return scaler->ScaleFor(w, h, Screen::pixelRatio);
}

// Gathers the canvases that start a walk in UI::Build. Canvases nested under one of them are left
// out, as Visit reaches those as ordinary children and would otherwise draw them twice.
void CollectCanvases(GameObject* go, std::vector<std::pair<GameObject*, int>>& out) {
    if (!go->IsAlive() || !go->activeSelf()) return;
    if (const Canvas* c = EnabledComponent<Canvas>(go)) {
        out.push_back({go, c->sortingOrder});
        return;
    }
    for (Transform* child : go->transform()->children()) CollectCanvases(child->gameObject(), out);
}

// Top-level canvases of the loaded scenes with their sorting order, in draw order.
// Fills a vector kept across frames: a steady frame allocates nothing.
void Canvases(std::vector<std::pair<GameObject*, int>>& found) {
    // Clearing keeps the capacity, which is what lets later frames go without allocating.
    found.clear();
    if (!Engine::HasCurrent()) return;
    Engine& e = Engine::Current();
    // Scene order settles ties: with equal sorting orders, persistent canvases stay behind the
    // active scene's in the list and are therefore drawn over them.
    for (Scene* scene : {&e.activeScene(), &e.persistentScene()})
        for (const auto& go : scene->objects())
            if (go->transform()->parent() == nullptr) CollectCanvases(go.get(), found);
    // Stable insertion sort: a handful of canvases, and std::stable_sort would allocate every frame.
    for (size_t i = 1; i < found.size(); ++i)
        for (size_t j = i; j > 0 && found[j - 1].second > found[j].second; --j) std::swap(found[j - 1], found[j]);
}

// One vector serves both UI::Build and UI::ReferenceScale. Anything called from Visit must keep
// away from ReferenceScale, or the list Build is looping over is refilled under it.
std::vector<std::pair<GameObject*, int>>& CanvasScratch() {
    static std::vector<std::pair<GameObject*, int>> v;
    return v;
}

// Keeps overwriting `top` on the way up, so a nested canvas loses to the one around it. Null means
// the object hangs under no enabled canvas.
GameObject* TopCanvasOf(GameObject* go) {
    GameObject* top = nullptr;
    for (Transform* t = go->transform(); t; t = t->parent())
        if (EnabledComponent<Canvas>(t->gameObject())) top = t->gameObject();
    return top;
}

}  // namespace

// The clamps keep width and height from going negative when the rects are apart, so Empty and
// later intersections work on a plain zero-sized rect.
Rect Rect::Intersect(const Rect& o) const {
    const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Gives pixels per layout unit. Constant pixel size ignores the screen; the other mode compares
// the screen with the reference resolution and settles two ratios into one.
float CanvasScaler::ScaleFor(float width, float height, float ratio) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor * ratio;
    // Guards the divisions and logarithms below against zero or negative sizes, as with a window
    // that has no area yet.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || width <= 0 || height <= 0) return 1;
    const float sw = width / referenceResolution.x, sh = height / referenceResolution.y;
    if (screenMatchMode == ScreenMatchMode::Expand) {
        // The smaller ratio keeps the whole reference area on screen: 1080x1920 shown at 1080x1440
        // gives min(1, 0.75) = 0.75.
        if (minimumHeight <= 0 || minimumHeight >= referenceResolution.y) return std::min(sw, sh);
        // With a valid minimumHeight only that much height has to fit. In the same case with a
        // minimum of 1600, the scale is min(1, 0.9) = 0.9.
        return std::min(sw, height / minimumHeight);
    }
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(sw, sh);
    const float lw = std::log2(sw), lh = std::log2(sh);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // A weight of 0 gives sw and 1 gives sh. In between, the blend is geometric: ratios 1 and 4 at
    // 0.5 give 2, not 2.5.
    return std::exp2(lw + (lh - lw) * m);
}

// [DRAW] -----------------------------------------------------------------

namespace {

// Holds references, so it must not outlive the frame's draw list or the font.
struct DrawContext {
    UIDrawList& list;
    const FontFace& font;
};

// Stores the vertex's offset from the box centre and the box's half size. For a 100x40 box the top
// left corner gets (-50, -20, 50, 20). The box may be larger than the quad, which lets several
// quads share one rounded outline.
void Corner(UIVertex& v, float x, float y, float u, float t, Color c, const Rect& box, float radius, UIVertexMode mode) {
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
void BoxQuad(DrawContext& d, const Rect& q, const float uv[4], Color c, const Rect& box, float radius, UIVertexMode mode,
             const std::string& texture, const Rect& clip) {
    if (q.Empty()) return;
    UIVertex v[4];
    // Corners go clockwise from the top left, and the uvs must follow the same order or the
    // picture comes out flipped.
    Corner(v[0], q.x, q.y, uv[0], uv[1], c, box, radius, mode);
    Corner(v[1], q.x + q.w, q.y, uv[2], uv[1], c, box, radius, mode);
    Corner(v[2], q.x + q.w, q.y + q.h, uv[2], uv[3], c, box, radius, mode);
    Corner(v[3], q.x, q.y + q.h, uv[0], uv[3], c, box, radius, mode);
    d.list.AddQuad(v, texture, UIMaterial::Default, clip);
}

// Takes one of three ways: a described icon as a single shape quad, a bordered image as nine
// quads, or anything else as one quad, cut short when it is Filled.
void DrawImage(DrawContext& d, const Image& img, const Rect& rect, Vec2 s, float alpha, const Rect& clip) {
    Color c = img.color;
    c.a *= alpha;
    if (c.a <= 0 || rect.Empty()) return;
    // The smaller axis scale keeps the corners circular when the two scales differ.
    float radius = img.cornerRadius * std::min(s.x, s.y);
    // Static so that the pointer below stays valid and no string is built for each image.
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
        // The accent fades with the group alpha but is not tinted by the image's colour, unlike
        // the fill.
        Color accent = sp->accent;
        accent.a *= alpha;
        // The shape's number travels in u, the same at all four corners, so interpolation across
        // the quad leaves it unchanged.
        const float uv[4] = {static_cast<float>(sp->shape), 0, static_cast<float>(sp->shape), 0};
        UIVertex v[4];
        const float xs[4] = {rect.x, rect.x + rect.w, rect.x + rect.w, rect.x};
        const float ys[4] = {rect.y, rect.y, rect.y + rect.h, rect.y + rect.h};
        for (int k = 0; k < 4; ++k) {
            // Here the radius comes from the rect, not from cornerRadius: an icon of 100x50 gets 3
            // pixels.
            Corner(v[k], xs[k], ys[k], uv[0], uv[1], c, rect, std::min(rect.w, rect.h) * 0.06f, UIVertexMode::Shape);
            v[k].outline = accent;
        }
        d.list.AddQuad(v, "", UIMaterial::Default, clip);
        return;
    }
    // A radius above half the shorter side would make opposite corners overlap, so it is capped
    // there.
    radius = std::min({radius, rect.w * 0.5f, rect.h * 0.5f});
    Rect box = rect;
    float uv[4] = {0, 0, 1, 1};
    if (img.type == Image::Type::Filled) {
        const float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
        // Box and uv shrink together, so the picture is cropped from the right, not squeezed: a
        // fill of 0.3 on a width of 200 draws 60 pixels showing u from 0 to 0.3.
        box.w *= f;
        uv[2] = f;
    }
    // The border must hold exactly four values, read below as left, bottom, right, top. Otherwise
    // the image is stretched as one quad.
    if (img.type == Image::Type::Sliced && mode == UIVertexMode::Image && img.border.size() == 4) {
        const ImageSize size = ImageSizeOf(*image);
        // An image whose size is not known cannot be cut, and falls through to the plain quad.
        if (size.width > 0 && size.height > 0) {
            // Border widths on screen: image pixels times the canvas scale, shrunk to fit a small rect.
            float l = img.border[0] * s.x, b = img.border[1] * s.y, r = img.border[2] * s.x, t = img.border[3] * s.y;
            // Opposite borders wider together than the rect shrink by one factor: 40 + 40 in a
            // width of 60 gives 0.75, so 30 each and an empty middle.
            const float fx = (l + r) > rect.w ? rect.w / (l + r) : 1, fy = (t + b) > rect.h ? rect.h / (t + b) : 1;
            l *= fx; r *= fx; t *= fy; b *= fy;
            const float xs[4] = {rect.x, rect.x + l, rect.x + rect.w - r, rect.x + rect.w};
            const float ys[4] = {rect.y, rect.y + t, rect.y + rect.h - b, rect.y + rect.h};
            // The texture cuts use the unshrunk borders, so a small rect shows the whole corner
            // art at a smaller size. A border of 16 in an image 64 wide cuts at u 0.25.
            const float us[4] = {0, img.border[0] / static_cast<float>(size.width), 1 - img.border[2] / static_cast<float>(size.width), 1};
            // The rows run from the top of the rect, so the top border comes first here although
            // it is last in `border`.
            const float vs[4] = {0, img.border[3] / static_cast<float>(size.height), 1 - img.border[1] / static_cast<float>(size.height), 1};
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    const float q[4] = {us[col], vs[row], us[col + 1], vs[row + 1]};
                    // The whole rect is passed as the box, so only the outer corners are rounded
                    // and not those of each cell. Cells without area are dropped in BoxQuad.
                    BoxQuad(d, {xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]}, q, c, rect, radius, mode,
                            *image, clip);
                }
            return;
        }
    }
    BoxQuad(d, box, uv, c, box, radius, mode, *image, clip);
}

// Offsets into the text being drawn; they mean nothing once that string changes.
struct LineSpan {
    size_t start, length;
};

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
    // One round per paragraph. An empty paragraph still yields an empty line, and so does a '\n'
    // at the very end, so blank lines keep their height.
    while (true) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t lineStart = start, lineEnd = start;  // the line so far: [lineStart, lineEnd)
        bool empty = true;
        // Runs up to and including `end`, so that an empty paragraph passes through once; the step
        // past the last word then ends the loop.
        for (size_t i = start; i <= end;) {
            size_t sp = text.find(' ', i);
            if (sp == std::string::npos || sp > end) sp = end;
            // Measures the line with the next word added. If "aa bb" fits and "aa bb cc" does not,
            // the first is pushed and the line restarts at "cc"; the space between them belongs to
            // neither.
            if (!empty && MeasureSpan(font, text, lineStart, sp - lineStart) > maxWidth) {
                lines.push_back({lineStart, lineEnd - lineStart});
                lineStart = i;
            }
            // The word that opened a new line is accepted here unmeasured, which is why one that
            // is too wide stays whole.
            lineEnd = sp;
            empty = false;
            i = sp + 1;
        }
        lines.push_back({lineStart, lineEnd - lineStart});
        if (end == text.size()) break;
        start = end + 1;
    }
}

// Wraps the text, places the block by its alignment, then emits one quad per visible glyph. Lines
// below the rect are not dropped here; cutting is left to `clip`.
void DrawText(DrawContext& d, const Text& t, const Rect& rect, Vec2 s, float alpha, const Rect& clip) {
    Color c = t.color;
    c.a *= alpha;
    if (t.text.empty() || c.a <= 0) return;
    // Font metrics are multiples of the cap height, taken as 0.7 of the em: a size of 30 at scale
    // 1 gives a cap of 21. Only the vertical scale counts, so uneven scaling does not stretch
    // letters.
    const float em = t.fontSize * s.y, cap = em * 0.7f;
    if (cap <= 0) return;
    const FontFace& font = d.font;
    static std::vector<LineSpan> lines;  // kept across calls: no allocation once grown
    // The width is converted to font units first: 210 pixels at a cap of 21 allow 10. Without
    // wrapping the limit is so large that only '\n' breaks a line.
    WrapLines(font, t.text, t.wrap && rect.w > 0 ? rect.w / cap : 1e30f, lines);
    const float lineH = em * 1.2f * t.lineSpacing, total = lineH * static_cast<float>(lines.size());
    // The alignment's number is read as a cell in a 3x3 grid counted row by row: 5 is column 2,
    // row 1, meaning right and middle. Reordering that enum would move text.
    const int a = static_cast<int>(t.alignment), col = a % 3, row = a / 3;
    // A block taller than the rect gets a negative offset here, so centred text overflows evenly
    // above and below, and bottom-aligned text upward.
    float top = row == 0 ? rect.y : row == 1 ? rect.y + (rect.h - total) * 0.5f : rect.y + rect.h - total;
    Color outline = t.outlineColor;
    outline.a *= alpha;
    // One screen pixel in distance units keeps edges crisp at any size.
    const float smooth = std::clamp(0.5f / std::max(font.sdfSpread * cap, 0.5f), 0.01f, 0.4f);
    const float outlineWidth = outline.a > 0 ? 0.16f : 0.0f;
    for (const LineSpan& line : lines) {
        const float width = MeasureSpan(font, t.text, line.start, line.length) * cap;
        float pen = col == 0 ? rect.x : col == 1 ? rect.x + (rect.w - width) * 0.5f : rect.x + rect.w - width;
        // Centres the capitals in the line: with a line of 36 and a cap of 21 the baseline is 28.5
        // down, leaving 7.5 above the letters and 7.5 below.
        const float baseline = top + (lineH + cap) * 0.5f;
        int prev = -1;
        for (size_t k = line.start; k < line.start + line.length; ++k) {
            const int i = FontFace::GlyphIndex(static_cast<unsigned char>(t.text[k]));
            if (i < 0) continue;
            pen += font.Kern(prev, i) * cap;
            const FontGlyph& g = font.glyphs[i];
            // A glyph without width, such as a space, draws nothing but still moves the pen below.
            if (g.x1 > g.x0) {
                UIVertex v[4];
                // Glyph boxes measure y upward from the baseline, so the glyph's y1 gives the
                // quad's upper edge.
                const float x0 = pen + g.x0 * cap, x1 = pen + g.x1 * cap, y0 = baseline - g.y1 * cap, y1 = baseline - g.y0 * cap;
                const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
                const float uv[4][2] = {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}};
                for (int k = 0; k < 4; ++k) {
                    v[k].pos = {xy[k][0], xy[k][1]};
                    v[k].uv = {uv[k][0], uv[k][1]};
                    v[k].color = c;
                    v[k].outline = outline;
                    // For glyph vertices the first two box slots carry the edge smoothing and the
                    // outline width, not an offset as in Corner.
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

// [BUILD] ----------------------------------------------------------------

struct Walk {
    UIFrame& out;
    DrawContext draw;
    float screenH;
};

// Records and draws the object, then its children. Scale, alpha, clip and the two flags are passed
// by value, so changes made here reach the subtree but not the siblings.
void Visit(Walk& w, GameObject* go, const Box& parent, Vec2 s, float alpha, Rect clip, bool interactable, bool blocks,
           bool canvasRoot) {
    if (!go->IsAlive() || !go->activeSelf()) return;
    // A root canvas already has the screen as its box; its own RectTransform is not applied.
    const Box box = canvasRoot ? parent : Place(go, parent, s);
    if (const CanvasGroup* g = EnabledComponent<CanvasGroup>(go)) {
        // Nested groups multiply: 0.5 inside 0.5 shows at 0.25.
        alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        // Once a group has switched this off, no group further down can switch it on again; the
        // same holds for `blocks`.
        interactable = interactable && g->interactable;
        blocks = blocks && g->blocksRaycasts;
    }
    // Done before the children are placed, so a change it makes to them counts in this same frame.
    if (Slider* slider = EnabledComponent<Slider>(go)) slider->ApplyFill();
    UIElement e;
    e.object = go;
    e.rect = ToScreen(box, w.screenH);
    e.clip = clip;
    e.alpha = alpha;
    e.scale = s;
    e.interactable = interactable;
    // Both conditions matter: a fully transparent widget and one scrolled out of its list are laid
    // out but neither drawn nor hit.
    e.visible = alpha > 0 && !e.rect.Intersect(clip).Empty();
    bool target = false;
    // Images and texts on one object are drawn in component order, later ones on top.
    for (auto& c : go->components()) {
        if (!c->IsAlive()) continue;
        if (auto* img = dynamic_cast<Image*>(c.get()); img && img->enabled()) {
            target = target || img->raycastTarget;
            if (e.visible) DrawImage(w.draw, *img, e.rect, s, alpha, clip);
        } else if (auto* text = dynamic_cast<Text*>(c.get()); text && text->enabled()) {
            target = target || text->raycastTarget;
            if (e.visible) DrawText(w.draw, *text, e.rect, s, alpha, clip);
        }
    }
    // Any one enabled image or text marked as a raycast target makes the whole rect a target,
    // unless a group lets presses through or nothing shows.
    e.raycast = target && blocks && e.visible;
    // An index, not a reference: the children's push_back may move the vector's storage.
    const size_t at = w.out.elements.size();
    // Added before the children, which keeps the elements in draw order. UIFrame::Raycast relies
    // on this when it searches from the back.
    w.out.elements.push_back(e);
    // Narrows the clip for the children only; the scroll view's own element and images were
    // handled above with the outer clip.
    if (const ScrollRect* sr = EnabledComponent<ScrollRect>(go)) {
        Rect view = e.rect;
        // The viewport may be a child not yet visited, so its rect is worked out from the canvas
        // down. Without one, or if that fails, the scroll view's own rect serves.
        if (GameObject* vp = sr->viewport ? sr->viewport->gameObject() : nullptr) UI::ScreenRect(vp, view);
        clip = clip.Intersect(view);
    }
    for (Transform* child : go->transform()->children())
        Visit(w, child->gameObject(), box, s, alpha, clip, interactable, blocks, false);
    // Set after the children, so the end covers the draw data of the whole subtree.
    w.out.elements[at].drawEnd = static_cast<uint32_t>(w.out.draw.indices.size());
}

UIFrame& Shared() {
    static UIFrame f;
    return f;
}

// The focus ring over the focused widget, on top of everything (see [FOCUS]).
void FocusRing(UIFrame& out, DrawContext& d);

}  // namespace

// Lays out and draws the canvases in sorting order into `out`, replacing what it held. Pointers to
// elements of that frame are invalid afterwards.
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
        const float s = CanvasScale(canvas, w, h);
        // The root gets full alpha, the whole screen as its clip and both flags on; groups further
        // down can only reduce these.
        Visit(walk, canvas, Box{0, 0, w, h}, {s, s}, 1, screen, true, true, true);
    }
    // Comes last because it picks its widget from the finished elements and must lie over all
    // quads.
    FocusRing(out, walk.draw);
}

// Rebuilds the one shared frame in place. A reference from an earlier call shows the new contents,
// and element pointers taken from it must be looked up again.
const UIFrame& UI::Refresh() {
    Build(Shared());
    return Shared();
}

// Does no layout: returns the shared frame as the last Refresh left it, which may lag behind the
// scene.
const UIFrame& UI::Latest() { return Shared(); }

namespace {
// The box of `go` (y up) with pixels per unit in `s`, from the canvas down.
Box PlaceFromCanvas(GameObject* go, const GameObject* canvas, float w, float h, Vec2& s) {
    // The recursion ends at the canvas, which fills the screen, just as Visit treats its root;
    // both must agree or rects from here would differ from those in the frame.
    if (go == canvas) {
        const float s0 = CanvasScale(canvas, w, h);
        s = {s0, s0};
        return Box{0, 0, w, h};
    }
    const Box parent = PlaceFromCanvas(go->transform()->parent()->gameObject(), canvas, w, h, s);
    return Place(go, parent, s);
}
}  // namespace

// Works without a built frame and counts no clipping, so the rect may lie partly or wholly outside
// what shows.
bool UI::ScreenRect(GameObject* go, Rect& out, Vec2* scale) {
    if (!go || !go->activeInHierarchy()) return false;
    GameObject* canvas = TopCanvasOf(go);
    if (!canvas) return false;
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    Vec2 s{1, 1};
    out = ToScreen(PlaceFromCanvas(go, canvas, w, h, s), h);
    if (scale) *scale = s;
    return true;
}

// The first canvas in draw order that scales with the screen speaks for the whole UI; without one
// the pixel ratio is used.
float UI::ReferenceScale() {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    auto& canvases = CanvasScratch();
    Canvases(canvases);
    for (auto [canvas, order] : canvases)
        if (const CanvasScaler* sc = EnabledComponent<CanvasScaler>(canvas);
            sc && sc->uiScaleMode == CanvasScaler::ScaleMode::ScaleWithScreenSize)
            return sc->ScaleFor(w, h, Screen::pixelRatio);
    return Screen::pixelRatio;
}

// [QUERY] ----------------------------------------------------------------

const UIElement* UIFrame::Find(const GameObject* go) const {
    for (const UIElement& e : elements)
        if (e.object == go) return &e;
    return nullptr;
}

// The point must be inside both rect and clip, so the hidden part of a list row cannot be hit.
// Disabled widgets are still returned, as they cover what is under them.
const UIElement* UIFrame::Raycast(Vec2 p) const {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->raycast && it->rect.Contains(p) && it->clip.Contains(p)) return &*it;
    return nullptr;
}

namespace {
// Counts the node itself as below itself, so a button hit directly and one hit through its label
// both pass.
bool IsSelfOrBelow(const GameObject* node, const GameObject* ancestor) {
    for (const Transform* t = node->transform(); t; t = t->parent())
        if (t->gameObject() == ancestor) return true;
    return false;
}

// Takes the first non-empty text in hierarchy order, skipping inactive branches. The object's own
// enabled Text decides at once, even if blank.
std::string LabelOf(GameObject* go) {
    if (!go->activeInHierarchy()) return "";
    if (const Text* t = EnabledComponent<Text>(go)) return t->text;
    for (Transform* child : go->transform()->children()) {
        std::string s = LabelOf(child->gameObject());
        if (!s.empty()) return s;
    }
    return "";
}
}  // namespace

// Explains as well as answers: `reason` comes from the first test that fails, and stays unset when
// the widget can be tapped.
WidgetState UI::Query(const UIFrame& frame, GameObject* go) {
    WidgetState st;
    if (!go || !go->IsAlive()) {
        st.reason = "no such object";
        return st;
    }
    if (!go->activeInHierarchy()) {
        // Ends at the highest inactive ancestor, because that is the one to switch on first.
        const GameObject* off = go;
        for (const Transform* t = go->transform(); t; t = t->parent())
            if (!t->gameObject()->activeSelf()) off = t->gameObject();
        st.reason = "inactive: " + PathOf(off);
        return st;
    }
    const UIElement* e = frame.Find(go);
    if (!e) {
        st.reason = "not on an active canvas";
        return st;
    }
    st.laidOut = true;
    st.rect = e->rect;
    st.label = LabelOf(go);
    const Rect shown = e->rect.Intersect(e->clip);
    st.visible = e->visible;
    // The middle of the visible part, where a press can land; the rect's own middle may be
    // clipped. With nothing visible the latter is kept as a position to report.
    st.center = shown.Empty() ? e->rect.Center() : shown.Center();
    if (e->alpha <= 0) {
        st.reason = "transparent: a canvas group above it has alpha 0";
        return st;
    }
    if (shown.Empty()) {
        st.reason = e->rect.Empty() ? "has no area" : "clipped out of view";
        return st;
    }
    const UIElement* hit = frame.Raycast(st.center);
    if (!hit) {
        st.reason = "nothing at its centre takes presses (no raycast target, or a canvas group lets them through)";
        return st;
    }
    st.topmost = IsSelfOrBelow(hit->object, go);
    if (!st.topmost) {
        st.coveredBy = PathOf(hit->object);
        st.reason = "covered by " + st.coveredBy;
        return st;
    }
    // Asks the element that was hit, not `go`: a group on a child covering the centre can disable
    // the press as well.
    if (!hit->interactable) {
        st.reason = "not interactable: a canvas group above it";
        return st;
    }
    st.tappable = true;
    return st;
}

std::string UI::PathOf(const GameObject* go) {
    if (!go) return "";
    std::string path = go->Name();
    for (const Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->Name() + "/" + path;
    return path;
}

GameObject* UI::FindByPath(const std::string& path) {
    if (!Engine::HasCurrent() || path.empty()) return nullptr;
    Engine& e = Engine::Current();
    // The order gives the active scene precedence when both hold the same path.
    for (Scene* scene : {&e.activeScene(), &e.persistentScene()})
        if (GameObject* go = scene->Find(path)) return go;
    return nullptr;
}

// [INPUT] ----------------------------------------------------------------

namespace {

// Filled at the down and emptied at the release. `interactable` is kept from the down, so a widget
// enabled or disabled while held does not change how the press ends.
struct PressState {
    bool active = false;
    int id = 0;
    Vec2 pressPos;
    bool dragging = false;
    bool interactable = true;
    Handle<GameObject> hit, downTarget, clickTarget;
    Handle<ScrollRect> scroll;
};

// Outlives any single engine: the filter flag and the click signal carry over, while the press and
// the phase connection are renewed in UI::Attach.
struct InputState {
    uint64_t engineSerial = 0;
    bool filterInstalled = false;
    PressState press;
    Signal<GameObject*> clicked;
    ScopedConnection inputPhase;  // to the current engine's input phase
};
InputState& In() {
    static InputState s;
    return s;
}

// The nearest object from go up whose enabled component implements I.
template <class I>
GameObject* HandlerFor(GameObject* go, I** out) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && c->IsAlive() && b->enabled())
                if (auto* h = dynamic_cast<I*>(c.get())) {
                    if (out) *out = h;
                    return t->gameObject();
                }
        }
    return nullptr;
}

ScrollRect* ScrollFor(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto* s = EnabledComponent<ScrollRect>(t->gameObject())) return s;
    return nullptr;
}

// HandlerFor may climb to a parent; comparing its answer with the target makes sure a parent does
// not receive an event meant for a child that lost its handler.
template <class I, class F>
void Deliver(GameObject* target, F&& call) {
    if (!target || !target->IsAlive()) return;
    I* h = nullptr;
    if (HandlerFor<I>(target, &h) == target && h) call(*h);
}

void OnDown(const UIFrame& f, const PointerEvent& e) {
    PressState& p = In().press;
    if (p.active) return;  // a second finger: keep following the first
    const UIElement* hit = f.Raycast(e.position);
    if (!hit) return;
    p = PressState{};
    p.active = true;
    p.id = e.id;
    p.pressPos = e.position;
    p.hit = hit->object;
    p.interactable = hit->interactable;
    p.scroll = ScrollFor(hit->object);
    // Only scrolling is left to a disabled widget: the scroll view above is already stored, and
    // the targets stay empty.
    if (!p.interactable) return;
    p.downTarget = HandlerFor<IPointerDownHandler>(hit->object, nullptr);
    p.clickTarget = HandlerFor<IPointerClickHandler>(hit->object, nullptr);
    GameObject* selectable = p.clickTarget ? p.clickTarget.Get() : p.downTarget.Get();
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(selectable);
    // The event names the click target when nothing handles the down, so it has a target whenever
    // either exists.
    PointerEventData data{e.position, p.pressPos, e.id, p.downTarget ? p.downTarget : p.clickTarget};
    Deliver<IPointerDownHandler>(p.downTarget.Get(), [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void OnMove(const PointerEvent& e, Vec2 delta) {
    PressState& p = In().press;
    if (!p.active || e.id != p.id) return;
    EventSystem* es = EventSystem::current();
    // The threshold grows with the pixel ratio, so the finger's travel stays about the same on
    // dense screens; 10 stands in when there is no event system.
    const float threshold = (es ? es->dragThreshold : 10.0f) * Screen::pixelRatio;
    if (!p.dragging && (e.position - p.pressPos).Magnitude() >= threshold) {
        p.dragging = true;
        if (p.scroll) {
            p.scroll->BeginDrag();
            // With a threshold of 20 and two moves of 12, the second reaches 24 and scrolls all
            // 24, so the list does not lag behind the finger.
            delta = e.position - p.pressPos;  // the travel before the threshold scrolls too
        }
    }
    if (p.dragging && p.scroll) p.scroll->Drag(delta);
}

// A cancelled pointer (the system took the touch) releases like an up, and clicks nothing.
void OnUp(const UIFrame& f, const PointerEvent& e) {
    PressState& p = In().press;
    if (!p.active || e.id != p.id) return;
    PressState done = p;
    // Cleared first, so a handler that leads back into the input code finds no press in progress.
    p = PressState{};
    if (done.dragging && done.scroll) done.scroll->EndDrag();
    if (!done.interactable) return;
    PointerEventData data{e.position, done.pressPos, e.id, done.downTarget ? done.downTarget : done.clickTarget};
    Deliver<IPointerUpHandler>(done.downTarget.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // A drag or a cancel ends here, after the up was delivered but before any click.
    if (done.dragging || !done.clickTarget || e.kind == PointerEvent::Kind::Cancel) return;
    const UIElement* over = f.Raycast(e.position);
    if (!over || HandlerFor<IPointerClickHandler>(over->object, nullptr) != done.clickTarget.Get()) return;
    GameObject* clicked = done.clickTarget.Get();
    Deliver<IPointerClickHandler>(clicked, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    // The handler may have destroyed what it clicked: only a live object is passed on.
    if (clicked && clicked->IsAlive()) In().clicked.Emit(clicked);
}

void OnWheel(const UIFrame& f, const WheelEvent& w) {
    ScrollRect* sr = nullptr;
    // The list around the widget under the pointer comes first; the loop below is for lists with
    // no raycast target at that spot.
    if (const UIElement* hit = f.Raycast(w.position)) sr = ScrollFor(hit->object);
    if (!sr)
        for (auto it = f.elements.rbegin(); it != f.elements.rend() && !sr; ++it)
            if (it->visible && it->rect.Intersect(it->clip).Contains(w.position)) sr = EnabledComponent<ScrollRect>(it->object);
    if (!sr) return;
    Rect r;
    Vec2 s{1, 1};
    UI::ScreenRect(sr->gameObject(), r, &s);
    const float px = w.delta * sr->scrollSensitivity;
    // Stops any fling still running, which would otherwise add to the wheel's step.
    sr->velocity = {0, 0};
    // A list that scrolls vertically takes the wheel on y, any other on x. Sensitivity is in
    // layout units, hence the factor s.
    sr->ScrollBy(sr->vertical ? Vec2{0, px * s.y} : Vec2{px * s.x, 0});
}

// [FOCUS] ----------------------------------------------------------------

struct FocusState {
    Handle<GameObject> focused;
    bool shown = false;     // the ring is drawn: a key moved or pressed since the last pointer press
    bool byPlayer = false;  // a key chose it (else it follows the FocusDefault widget)
};
FocusState& Fo() {
    static FocusState s;
    return s;
}

// What shows of a widget. Focus code works from this, so a half-hidden button is compared and
// pressed where the player sees it.
Rect VisiblePart(const UIElement& e) { return e.rect.Intersect(e.clip); }

// A tappable button in front: its own click target, reached by a press at its centre.
bool Focusable(const UIFrame& f, const UIElement& e) {
    if (!e.raycast || !e.interactable || !e.visible) return false;
    if (HandlerFor<IPointerClickHandler>(e.object, nullptr) != e.object) return false;
    // Being drawn is not enough: with a dialog over it the ray hits the dialog, and the button
    // drops out of the focus order.
    const UIElement* hit = f.Raycast(VisiblePart(e).Center());
    return hit && IsSelfOrBelow(hit->object, e.object);
}

const UIElement* FocusedIn(const UIFrame& f) {
    // Checked again against the given frame, so a button destroyed, hidden or covered since it was
    // chosen gives null.
    GameObject* go = Fo().focused.Get();
    const UIElement* e = go ? f.Find(go) : nullptr;
    return e && Focusable(f, *e) ? e : nullptr;
}

// Reading order: rows top to bottom (centres within a few pixels share a row), then left to right.
bool ReadsBefore(const UIElement& a, const UIElement& b) {
    const Vec2 pa = VisiblePart(a).Center(), pb = VisiblePart(b).Center();
    // At a pixel ratio of 1, centres at y 100 and 106 share a row and x decides, while 100 and 110
    // are two rows.
    const float row = 8 * std::max(1.0f, Screen::pixelRatio);
    if (std::abs(pa.y - pb.y) > row) return pa.y < pb.y;
    return pa.x < pb.x;
}

// Keeps the focus on something in front: the FocusDefault widget while no key
// chose another, else the first in reading order. Null when nothing is focusable.
const UIElement* ChooseFocus(const UIFrame& f) {
    FocusState& st = Fo();
    const UIElement* current = FocusedIn(f);
    // A choice made by key stands as long as its button can still be pressed.
    if (current && st.byPlayer) return current;
    const UIElement *first = nullptr, *preferred = nullptr;
    for (const UIElement& e : f.elements) {
        if (!Focusable(f, e)) continue;
        if (!first || ReadsBefore(e, *first)) first = &e;
        if (!preferred && EnabledComponent<FocusDefault>(e.object)) preferred = &e;
    }
    // Without a FocusDefault widget the present focus stays if it still can; the first in reading
    // order is used only when there is none.
    const UIElement* pick = preferred ? preferred : current ? current : first;
    st.focused = pick ? pick->object : nullptr;
    // Reached when the player's choice is gone or never was, so the focus follows the default
    // again.
    st.byPlayer = false;
    return pick;
}

// The next in reading order after `from`, wrapping.
const UIElement* NextInReading(const UIFrame& f, const UIElement& from) {
    const UIElement *next = nullptr, *first = nullptr;
    for (const UIElement& e : f.elements) {
        if (&e == &from || !Focusable(f, e)) continue;
        if (!first || ReadsBefore(e, *first)) first = &e;
        // Keeps the earliest of those that come after `from`, so one pass is enough without
        // sorting.
        if (ReadsBefore(from, e) && (!next || ReadsBefore(e, *next))) next = &e;
    }
    // Past the last one it starts over at the first; null when `from` is the only focusable
    // button.
    return next ? next : first;
}

// The nearest in direction `d`, favouring those straight ahead; null when none lies that way.
const UIElement* Nearest(const UIFrame& f, const UIElement& from, SwipeDirection d) {
    const Vec2 c = VisiblePart(from).Center();
    const UIElement* best = nullptr;
    float bestScore = 0;
    for (const UIElement& e : f.elements) {
        if (&e == &from || !Focusable(f, e)) continue;
        const Vec2 p = VisiblePart(e).Center() - c;
        const bool vertical = d == SwipeDirection::Up || d == SwipeDirection::Down;
        // Screen y grows downward, so Up negates it. The result is positive for whatever lies in
        // the asked direction.
        const float ahead = d == SwipeDirection::Up ? -p.y : d == SwipeDirection::Down ? p.y
                          : d == SwipeDirection::Left ? -p.x : p.x;
        const float aside = std::abs(vertical ? p.x : p.y);
        // Buttons level with this one, to within a pixel, do not count as lying that way.
        if (ahead <= 1) continue;
        // Sideways distance weighs double: a button 100 ahead in line scores 100, and one 40 ahead
        // but 50 aside scores 140 and loses.
        const float score = ahead + 2 * aside;
        if (!best || score < bestScore) {
            best = &e;
            bestScore = score;
        }
    }
    return best;
}

// Sends what a tap at the visible centre would, with -1 as the pointer id. Down and up may go to a
// parent's handler, the click to the button itself.
void PressFocused(const UIElement& e) {
    GameObject* target = e.object;
    const Vec2 at = VisiblePart(e).Center();
    PointerEventData data{at, at, -1, target};
    Deliver<IPointerDownHandler>(HandlerFor<IPointerDownHandler>(target, nullptr), [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    Deliver<IPointerUpHandler>(HandlerFor<IPointerUpHandler>(target, nullptr), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // The down or up handler may have destroyed the button, which must then not be clicked.
    if (!target->IsAlive()) return;
    Deliver<IPointerClickHandler>(target, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    if (target->IsAlive()) In().clicked.Emit(target);
}

void FocusKeys() {
    constexpr std::pair<Key, SwipeDirection> kArrows[] = {{Key::Up, SwipeDirection::Up},
                                                          {Key::Down, SwipeDirection::Down},
                                                          {Key::Left, SwipeDirection::Left},
                                                          {Key::Right, SwipeDirection::Right}};
    const bool tab = Input::GetKeyDown(Key::Tab);
    const bool press = Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::Space);
    bool arrow = false;
    for (auto [k, d] : kArrows) arrow = arrow || Input::GetKeyDown(k);
    if (!tab && !press && !arrow) return;  // laid out only when a key went down
    FocusState& st = Fo();
    // Keys act on the layout as it is now, not on the one drawn last frame.
    const UIFrame& f = UI::Refresh();
    const UIElement* current = ChooseFocus(f);
    if (!current) return;
    // Nothing over the middle of the screen: the board is in play and owns the arrows.
    const bool overBoard = f.Raycast({static_cast<float>(f.width) * 0.5f, static_cast<float>(f.height) * 0.5f});
    // Remembered before the ring is switched on: the first Tab or arrow only reveals the ring, and
    // later ones move it.
    const bool wasShown = st.shown;
    if (tab || (arrow && overBoard)) st.shown = true;
    if (tab) {
        current = wasShown ? NextInReading(f, *current) : current;
        st.focused = current->object;
        st.byPlayer = true;
    } else if (arrow && overBoard) {
        for (auto [k, d] : kArrows) {
            // Tests the arrows in table order and stops at the first one pressed, so Up wins over
            // Left when both go down in one frame.
            if (!Input::GetKeyDown(k) || !wasShown) continue;
            if (const UIElement* next = Nearest(f, *current, d)) {
                st.focused = next->object;
                st.byPlayer = true;
            } else if (ScrollRect* sr = ScrollFor(current->object)) {
                // At the edge of what shows: bring the next row of the list in.
                const float h = current->rect.h * 1.1f;
                // One row and a tenth: a row 100 high scrolls by 110. The focus stays where it is,
                // and a further press can move it to the row brought in. Left and Right do not
                // scroll.
                if (d == SwipeDirection::Down) sr->ScrollBy({0, -h});
                if (d == SwipeDirection::Up) sr->ScrollBy({0, h});
            }
            break;
        }
    }
    if (!press) return;
    // In a panel Enter presses what the ring shows (or the panel's main way on);
    // on the board only a button the player moved to: Space there is no shortcut.
    const bool pressable =
        overBoard ? (wasShown || st.byPlayer || EnabledComponent<FocusDefault>(current->object)) : st.byPlayer;
    // Shown even when nothing is pressed below, but only after `pressable` has been worked out
    // from the earlier state.
    st.shown = true;
    if (!pressable) return;
    // Rebuilds the frame `current` points into, so that pointer is dead from here on and the
    // button is looked up again.
    const UIFrame& now = UI::Refresh();
    if (const UIElement* e = FocusedIn(now)) PressFocused(*e);
}

void FocusRing(UIFrame& out, DrawContext& d) {
    if (!Fo().shown) return;
    const UIElement* e = ChooseFocus(out);
    if (!e) return;
    // On the open board a ring the player did not put there would promise an Enter that does nothing.
    if (!Fo().byPlayer && !out.Raycast({static_cast<float>(out.width) * 0.5f, static_cast<float>(out.height) * 0.5f})) return;
    // Five pixels thick, more on dense screens, with a gap of the same width between button and
    // ring.
    const float t = 5 * std::max(1.0f, Screen::pixelRatio), gap = t;
    const Rect r = e->rect;
    // A button of 100x40 at ratio 1 gets a ring of 120x60 that starts 10 pixels outside it.
    const Rect ring{r.x - gap - t, r.y - gap - t, r.w + 2 * (gap + t), r.h + 2 * (gap + t)};
    const Rect screen{0, 0, static_cast<float>(out.width), static_cast<float>(out.height)};
    const float uv[4] = {0, 0, 1, 1};
    auto band = [&](const Rect& q, Color c) { BoxQuad(d, q, uv, c, q, 0, UIVertexMode::Fill, "", screen); };
    // The dark ring goes first and is wider by half a thickness on both sides: 10 pixels under the
    // light ring's 5. The light one keeps a dark edge on any background.
    for (int dark = 1; dark >= 0; --dark) {
        const float o = dark ? t * 0.5f : 0;
        const Color c = dark ? kFocusRingDark : kFocusRingLight;
        const Rect q{ring.x - o, ring.y - o, ring.w + 2 * o, ring.h + 2 * o};
        const float w = t + 2 * o;
        band({q.x, q.y, q.w, w}, c);
        band({q.x, q.y + q.h - w, q.w, w}, c);
        // The side bands fit between the top and bottom ones, so no corner is painted twice, which
        // would show with a translucent colour.
        band({q.x, q.y + w, w, q.h - 2 * w}, c);
        band({q.x + q.w - w, q.y + w, w, q.h - 2 * w}, c);
    }
}

void ProcessInput() {
    InputState& in = In();
    if (!EventSystem::current()) {
        // With no event system there is nobody to finish the press, and a stale one would make
        // OnDown refuse later presses.
        in.press = PressState{};
        return;
    }
    // Keys come before pointer events, so a press in the same frame has the last word and hides
    // the ring.
    FocusKeys();
    const auto& events = Input::pointerEvents();
    const auto& wheels = Input::wheelEvents();
    if (events.empty() && wheels.empty()) return;
    static std::map<int, Vec2> lastPos;  // per pointer, for move deltas across frames
    for (const PointerEvent& e : events) {
        // Laid out afresh for each event: a handler of the previous one may have
        // moved, shown or destroyed widgets.
        const UIFrame& f = UI::Refresh();
        auto it = lastPos.find(e.id);
        const Vec2 last = it == lastPos.end() ? e.position : it->second;
        switch (e.kind) {
            case PointerEvent::Kind::Down:
                // Done before OnDown and whether or not anything is hit.
                Fo().shown = false;
                OnDown(f, e);
                break;
            case PointerEvent::Kind::Move: OnMove(e, e.position - last); break;
            case PointerEvent::Kind::Up:
            case PointerEvent::Kind::Cancel: OnUp(f, e); break;
        }
        // Forgetting a released pointer keeps a later touch with the same id from starting with a
        // jump from the old place.
        if (e.kind == PointerEvent::Kind::Up || e.kind == PointerEvent::Kind::Cancel) lastPos.erase(e.id);
        else lastPos[e.id] = e.position;
    }
    // The layout is refreshed for each wheel event, since the one before may have scrolled the
    // list.
    for (const WheelEvent& w : wheels) OnWheel(UI::Refresh(), w);
}

}  // namespace

// Lists what can be tapped right now, in draw order, with the point to press. Query runs against
// the same frame, so covered and clipped buttons are left out.
std::vector<Pressable> UI::Pressables(const UIFrame& frame) {
    std::vector<Pressable> out;
    for (const UIElement& e : frame.elements) {
        if (!e.visible || !e.object->IsAlive()) continue;
        // The click goes to the nearest handler up the tree; count each handler once, at its own object.
        if (HandlerFor<IPointerClickHandler>(e.object, nullptr) != e.object) continue;
        const WidgetState st = Query(frame, e.object);
        if (st.tappable) out.push_back({e.object, st.center, st.rect});
    }
    return out;
}

Signal<GameObject*>& UI::onClick() { return In().clicked; }

// Null while the ring is hidden, although the focus itself is remembered for the next key.
GameObject* UI::Focused() { return Fo().shown ? Fo().focused.Get() : nullptr; }
bool UI::FocusShown() { return Fo().shown && Fo().focused; }

void UI::Attach() {
    InputState& in = In();
    if (!in.filterInstalled) {
        in.filterInstalled = true;
        // Claims a press for the UI when it lands on any raycast target. It captures nothing and
        // looks up the engine at each call, so installing it once is enough.
        Input::SetPressFilter([](const PointerEvent& down) {
            if (!Engine::HasCurrent() || !EventSystem::current()) return false;
            return UI::Refresh().Raycast(down.position) != nullptr;
        });
    }
    if (!Engine::HasCurrent()) return;
    Engine& engine = Engine::Current();
    // The serial tells a new engine from the one already connected, so repeated calls do not
    // connect twice or lose a press in progress.
    if (in.engineSerial == engine.serial()) return;
    in.engineSerial = engine.serial();
    in.press = PressState{};
    Fo() = FocusState{};  // a new game starts with no ring
    // Assigning replaces the connection to the previous engine's input phase.
    in.inputPhase = engine.OnPhase(FramePhase::Input).Connect(ProcessInput);
}

}  // namespace sw
