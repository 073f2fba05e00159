// UI layout: rects placed from anchors, pivot, size and scale, and the canvases
// they hang from.
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/services.h"
#include "engine/ui/ui_internal.h"

namespace sw {
namespace detail {

// The anchors mark out a span inside the parent, sizeDelta adds to it in units of s, and the local
// scale then stretches the result about the pivot. An object without a RectTransform hands on the
// parent's box and leaves s alone.
Box Place(const GameObject* go, const Box& parent, Vec2& s) {
    const RectTransform* rt = go->GetComponent<RectTransform>();
    if (!rt) return parent;
    const Vec3 lp = go->transform()->localPosition(), ls = go->transform()->localScale();
    const float pw = parent.x1 - parent.x0, ph = parent.y1 - parent.y0;
    const Vec2 rmin{parent.x0 + pw * rt->anchorMin.x, parent.y0 + ph * rt->anchorMin.y};
    const Vec2 rmax{parent.x0 + pw * rt->anchorMax.x, parent.y0 + ph * rt->anchorMax.y};
    // With a parent 400 wide, anchors at 0.25 and 0.75, sizeDelta.x 20 and s.x 2, the width is 200
    // + 40 = 240 pixels.
    Vec2 size{rmax.x - rmin.x + rt->sizeDelta.x * s.x, rmax.y - rmin.y + rt->sizeDelta.y * s.y};
    const Vec2 pivot{rmin.x + (rmax.x - rmin.x) * rt->pivot.x + (rt->anchoredPosition.x + lp.x) * s.x,
                     rmin.y + (rmax.y - rmin.y) * rt->pivot.y + (rt->anchoredPosition.y + lp.y) * s.y};
    size = {size.x * ls.x, size.y * ls.y};
    // Scaled only after size and pivot are worked out: the object's own offsets are in the
    // parent's units, and its local scale counts for its children.
    s = {s.x * ls.x, s.y * ls.y};
    Box b;
    b.x0 = pivot.x - size.x * rt->pivot.x;
    b.y0 = pivot.y - size.y * rt->pivot.y;
    b.x1 = b.x0 + size.x;
    b.y1 = b.y0 + size.y;
    return b;
}

float CanvasScale(const GameObject* canvas, float w, float h) {
    const CanvasScaler* scaler = EnabledComponent<CanvasScaler>(canvas);
    if (!scaler) return Screen::pixelRatio;
    return scaler->ScaleFor(w, h, Screen::pixelRatio);
}

namespace {
// Stops at the first enabled canvas on a branch, so a canvas nested in another is not listed. An
// inactive object hides everything below it.
void CollectCanvases(GameObject* go, std::vector<std::pair<GameObject*, int>>& out) {
    if (!go->IsAlive() || !go->activeSelf()) return;
    if (const Canvas* c = EnabledComponent<Canvas>(go)) {
        out.push_back({go, c->sortingOrder});
        return;
    }
    for (Transform* child : go->transform()->children()) CollectCanvases(child->gameObject(), out);
}
}  // namespace

void Canvases(std::vector<std::pair<GameObject*, int>>& found) {
    found.clear();
    if (!Engine::HasCurrent()) return;
    Engine& e = Engine::Current();
    // The active scene goes first. As the sort below keeps ties in order, a persistent canvas
    // lands after, and so over, an active one of equal sorting order.
    for (Scene* scene : {&e.activeScene(), &e.persistentScene()})
        for (const auto& go : scene->objects())
            if (go->transform()->parent() == nullptr) CollectCanvases(go.get(), found);
    // Stable insertion sort: a handful of canvases, and std::stable_sort would allocate every frame.
    for (size_t i = 1; i < found.size(); ++i)
        for (size_t j = i; j > 0 && found[j - 1].second > found[j].second; --j)
            std::swap(found[j - 1], found[j]);
}

namespace {
struct CanvasList {
    std::vector<std::pair<GameObject*, int>> canvases;
};
}  // namespace

// Callers share one vector, so code that runs while someone loops over it must not call
// UI::ReferenceScale, which refills it.
std::vector<std::pair<GameObject*, int>>& CanvasScratch() {
    return Services::Current().Get<CanvasList>().canvases;
}

// Climbs to the root without stopping, so the outermost enabled canvas wins; null when there is
// none.
GameObject* TopCanvasOf(GameObject* go) {
    GameObject* top = nullptr;
    for (Transform* t = go->transform(); t; t = t->parent())
        if (EnabledComponent<Canvas>(t->gameObject())) top = t->gameObject();
    return top;
}

// Recurses up to the canvas first and places on the way back, so s gathers the scales from the top
// down. The canvas must be `go` or one of its ancestors, or the climb runs past the root.
Box PlaceFromCanvas(GameObject* go, const GameObject* canvas, float w, float h, Vec2& s) {
    if (go == canvas) {
        const float s0 = CanvasScale(canvas, w, h);
        s = {s0, s0};
        return Box{0, 0, w, h};
    }
    const Box parent = PlaceFromCanvas(go->transform()->parent()->gameObject(), canvas, w, h, s);
    return Place(go, parent, s);
}

}  // namespace detail

using namespace detail;

// Rects that do not meet give zero width or height, not a negative one: spans 0 to 10 and 20 to 30
// give x 20, width 0.
Rect Rect::Intersect(const Rect& o) const {
    const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

float CanvasScaler::ScaleFor(float width, float height, float ratio) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor * ratio;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || width <= 0 || height <= 0) return 1;
    const float sw = width / referenceResolution.x, sh = height / referenceResolution.y;
    if (screenMatchMode == ScreenMatchMode::Expand) {
        // A lower minimumHeight lets the width decide for longer. For a 1000x2000 reference, a
        // 1000x1800 screen and a minimum of 1500, the result is min(1, 1.2) = 1 instead of 0.9.
        if (minimumHeight <= 0 || minimumHeight >= referenceResolution.y) return std::min(sw, sh);
        return std::min(sw, height / minimumHeight);
    }
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(sw, sh);
    const float lw = std::log2(sw), lh = std::log2(sh);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending the logarithms makes doubling and halving cancel: sw 2, sh 0.5 and m 0.5 give 1,
    // where a plain average would give 1.25.
    return std::exp2(lw + (lh - lw) * m);
}

// On failure `out` and `scale` are left as they were, so a caller may preset them.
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

}  // namespace sw
