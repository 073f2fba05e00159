// UI queries: what a frame shows at a point or for an object, why a widget
// cannot be pressed, and objects by scene path.
#include "engine/core/engine.h"
#include "engine/ui/ui_internal.h"

namespace sw {

using namespace detail;

const UIElement* UIFrame::Find(const GameObject* go) const {
    for (const UIElement& e : elements)
        if (e.object == go) return &e;
    return nullptr;
}

// Elements are in draw order, so the search from the back finds the topmost first. Interactable is
// not tested: a disabled widget still blocks what lies under it.
const UIElement* UIFrame::Raycast(Vec2 p) const {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->raycast && it->rect.Contains(p) && it->clip.Contains(p)) return &*it;
    return nullptr;
}

namespace {
// Depth first. An enabled Text on the object itself ends the search even when its string is empty;
// children are tried until one gives a non-empty label.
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

// The tests run from the broadest cause to the narrowest and stop at the first that fails, which
// gives the reason. Fields filled before that point stay valid, and tappable is set only when all
// of them pass.
WidgetState UI::Query(const UIFrame& frame, GameObject* go) {
    WidgetState st;
    if (!go || !go->IsAlive()) {
        st.reason = "no such object";
        return st;
    }
    if (!go->activeInHierarchy()) {
        const GameObject* off = go;
        // No break on a match: the outermost inactive ancestor is the one named, since activating
        // anything below it would not be enough.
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
    // Aims at the part that shows: a row 100 high with its top 40 in view is pressed 20 pixels
    // from its top, not at 50, which is clipped away.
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
        st.reason =
            "nothing at its centre takes presses (no raycast target, or a canvas group lets them through)";
        return st;
    }
    // A label or icon inside the button may be what the ray hits; that counts as hitting the
    // button.
    st.topmost = IsSelfOrBelow(hit->object, go);
    if (!st.topmost) {
        st.coveredBy = PathOf(hit->object);
        st.reason = "covered by " + st.coveredBy;
        return st;
    }
    if (!hit->interactable) {
        st.reason = "not interactable: a canvas group above it";
        return st;
    }
    st.tappable = true;
    return st;
}

// Prepends names while climbing, so the result reads from the root down, such as
// Canvas/Panel/Play.
std::string UI::PathOf(const GameObject* go) {
    if (!go) return "";
    std::string path = go->Name();
    for (const Transform* t = go->transform()->parent(); t; t = t->parent())
        path = t->gameObject()->Name() + "/" + path;
    return path;
}

GameObject* UI::FindByPath(const std::string& path) {
    if (!Engine::HasCurrent() || path.empty()) return nullptr;
    Engine& e = Engine::Current();
    // When both scenes hold the path, the active scene's object is returned.
    for (Scene* scene : {&e.activeScene(), &e.persistentScene()})
        if (GameObject* go = scene->Find(path)) return go;
    return nullptr;
}

// Keeps the frame's draw order. Query casts a ray through the whole frame for each candidate, so
// the cost grows with candidates times elements.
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

}  // namespace sw
