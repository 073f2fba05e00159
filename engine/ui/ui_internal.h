// What the UI's layout, draw-data, query and pointer files share: placement
// from anchors and the lookups every one of them walks. Only engine/ui includes this.
#pragma once
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_system.h"

namespace sw::detail {

// A rectangle with y up from the screen's bottom edge: how anchors read.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline Rect ToScreen(const Box& b, float screenH) {
    return {b.x0, screenH - b.y1, b.x1 - b.x0, b.y1 - b.y0};
}

// Places `go` inside `parent`; `s` is pixels per unit there, updated for the children.
Box Place(const GameObject* go, const Box& parent, Vec2& s);
// The box of `go` (y up) with pixels per unit in `s`, from the canvas down.
Box PlaceFromCanvas(GameObject* go, const GameObject* canvas, float w, float h, Vec2& s);

template <class T>
T* EnabledComponent(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* t = KindCast<T>(c.get()); t && c->IsAlive() && t->enabled()) return t;
    return nullptr;
}

float CanvasScale(const GameObject* canvas, float w, float h);
// Top-level canvases of the loaded scenes with their sorting order, in draw order.
// Fills a vector kept across frames: a steady frame allocates nothing.
void Canvases(std::vector<std::pair<GameObject*, int>>& found);
std::vector<std::pair<GameObject*, int>>& CanvasScratch();
GameObject* TopCanvasOf(GameObject* go);

// The nearest object from go up whose enabled component implements I.
template <class I>
GameObject* HandlerFor(GameObject* go, I** out) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components()) {
            auto* b = KindCast<Behaviour>(c.get());
            if (b && c->IsAlive() && b->enabled())
                if (auto* h = InterfaceCast<I>(c.get())) {
                    if (out) *out = h;
                    return t->gameObject();
                }
        }
    return nullptr;
}

inline bool IsSelfOrBelow(const GameObject* node, const GameObject* ancestor) {
    for (const Transform* t = node->transform(); t; t = t->parent())
        if (t->gameObject() == ancestor) return true;
    return false;
}

// The nearest enabled scroll view from go up, or null.
inline ScrollRect* ScrollFor(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto* s = EnabledComponent<ScrollRect>(t->gameObject())) return s;
    return nullptr;
}

// A plain untextured quad, clipped to `clip` (draw data).
void FillQuad(UIDrawList& list, const Rect& q, Color c, const Rect& clip);

// Down, up and click on `target` as a press at `at` would deliver them, then the
// click signal (pointer delivery).
void PressWidget(GameObject* target, Vec2 at);

// Keyboard focus: the keys of this frame move or press it (input phase); the ring
// goes on top of the frame's draw data; a pointer press hides it; a new engine
// starts with none.
void FocusKeys();
void FocusRing(UIFrame& out);
void HideFocusRing();
void ResetFocus();

}  // namespace sw::detail
