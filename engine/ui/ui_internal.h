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

inline Rect ToScreen(const Box& b, float screenH) { return {b.x0, screenH - b.y1, b.x1 - b.x0, b.y1 - b.y0}; }

// Places `go` inside `parent`; `s` is pixels per unit there, updated for the children.
Box Place(const GameObject* go, const Box& parent, Vec2& s);
// The box of `go` (y up) with pixels per unit in `s`, from the canvas down.
Box PlaceFromCanvas(GameObject* go, const GameObject* canvas, float w, float h, Vec2& s);

template <class T>
T* EnabledComponent(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive() && t->enabled()) return t;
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
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && c->IsAlive() && b->enabled())
                if (auto* h = dynamic_cast<I*>(c.get())) {
                    if (out) *out = h;
                    return t->gameObject();
                }
        }
    return nullptr;
}

}  // namespace sw::detail
