// UI keyboard focus: Tab and the arrows move a ring over the buttons in front,
// Enter and Space press the one it shows; the ring is drawn over everything.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/ui/ui_internal.h"

namespace sw {

using namespace detail;

namespace {

struct FocusState {
    Handle<GameObject> focused;
    bool shown = false;     // the ring is drawn: a key moved or pressed since the last pointer press
    bool byPlayer = false;  // a key chose it (else it follows the FocusDefault widget)
};
FocusState& Fo() {
    return Services::Current().Get<FocusState>();
}
// Apart from FocusState, which a new engine resets: the trace's connection outlives a restart.
struct FocusNotice {
    Signal<GameObject*> moved;
    Handle<GameObject> told;  // the widget last announced, while the ring shows
};
FocusNotice& Notice() {
    return Services::Current().Get<FocusNotice>();
}
// Tells where the ring is, once each time it shows on another widget (or on
// the same one again after it was gone). On the open board the ring shows only
// on a button the player moved to.
void Announce(bool overPanel) {
    FocusNotice& n = Notice();
    GameObject* go = Fo().shown && (overPanel || Fo().byPlayer) ? Fo().focused.Get() : nullptr;
    if (go == n.told.Get()) return;
    n.told = go;
    if (go) n.moved.Emit(go);
}

Rect VisiblePart(const UIElement& e) {
    return e.rect.Intersect(e.clip);
}

// A tappable button in front: its own click target, reached by a press at its centre.
bool Focusable(const UIFrame& f, const UIElement& e) {
    if (!e.raycast || !e.interactable || !e.visible) return false;
    if (HandlerFor<IPointerClickHandler>(e.object, nullptr) != e.object) return false;
    const UIElement* hit = f.Raycast(VisiblePart(e).Center());
    return hit && IsSelfOrBelow(hit->object, e.object);
}

const UIElement* FocusedIn(const UIFrame& f) {
    GameObject* go = Fo().focused.Get();
    const UIElement* e = go ? f.Find(go) : nullptr;
    return e && Focusable(f, *e) ? e : nullptr;
}

// Reading order: rows top to bottom (centres within a few pixels share a row), then left to right.
bool ReadsBefore(const UIElement& a, const UIElement& b) {
    const Vec2 pa = VisiblePart(a).Center(), pb = VisiblePart(b).Center();
    const float row = 8 * std::max(1.0f, Screen::pixelRatio);
    if (std::abs(pa.y - pb.y) > row) return pa.y < pb.y;
    return pa.x < pb.x;
}

// Keeps the focus on something in front: the FocusDefault widget while no key
// chose another, else the first in reading order. Null when nothing is focusable.
const UIElement* ChooseFocus(const UIFrame& f) {
    FocusState& st = Fo();
    const UIElement* current = FocusedIn(f);
    if (current && st.byPlayer) return current;
    const UIElement *first = nullptr, *preferred = nullptr;
    for (const UIElement& e : f.elements) {
        if (!Focusable(f, e)) continue;
        if (!first || ReadsBefore(e, *first)) first = &e;
        if (!preferred && EnabledComponent<FocusDefault>(e.object)) preferred = &e;
    }
    const UIElement* pick = preferred ? preferred : current ? current : first;
    st.focused = pick ? pick->object : nullptr;
    st.byPlayer = false;
    return pick;
}

// The next in reading order after `from`, wrapping.
const UIElement* NextInReading(const UIFrame& f, const UIElement& from) {
    const UIElement *next = nullptr, *first = nullptr;
    for (const UIElement& e : f.elements) {
        if (&e == &from || !Focusable(f, e)) continue;
        if (!first || ReadsBefore(e, *first)) first = &e;
        if (ReadsBefore(from, e) && (!next || ReadsBefore(e, *next))) next = &e;
    }
    return next ? next : first;
}

// A button of the list `sr` scrolled out of view, which the ring may go to
// (the list then scrolls it in). The list itself is in front: the ring is in it.
bool InListOutOfView(const UIElement& e, const ScrollRect* sr) {
    if (!sr || !e.interactable || e.alpha <= 0 || ScrollFor(e.object) != sr) return false;
    if (HandlerFor<IPointerClickHandler>(e.object, nullptr) != e.object) return false;
    const Image* image = EnabledComponent<Image>(e.object);
    return image && image->raycastTarget;
}

// Where a widget lies for the arrows: in a list its whole rect, so a row half
// scrolled out still lines up with the rest of its column.
Vec2 Place(const UIElement& e, const ScrollRect* list) {
    return list ? e.rect.Center() : VisiblePart(e).Center();
}

// The nearest in direction `d`, favouring those straight ahead; null when none lies that way.
const UIElement* Nearest(const UIFrame& f, const UIElement& from, SwipeDirection d) {
    const ScrollRect* list = ScrollFor(from.object);
    const Vec2 c = Place(from, list);
    const UIElement* best = nullptr;
    float bestScore = 0;
    for (const UIElement& e : f.elements) {
        if (&e == &from || !(Focusable(f, e) || InListOutOfView(e, list))) continue;
        const Vec2 p = Place(e, ScrollFor(e.object) == list ? list : nullptr) - c;
        const bool vertical = d == SwipeDirection::Up || d == SwipeDirection::Down;
        const float ahead = d == SwipeDirection::Up     ? -p.y
                            : d == SwipeDirection::Down ? p.y
                            : d == SwipeDirection::Left ? -p.x
                                                        : p.x;
        const float aside = std::abs(vertical ? p.x : p.y);
        if (ahead <= 1) continue;
        const float score = ahead + 2 * aside;
        if (!best || score < bestScore) {
            best = &e;
            bestScore = score;
        }
    }
    return best;
}

void PressFocused(const UIElement& e) {
    PressWidget(e.object, VisiblePart(e).Center());
}

// Scrolls the list holding `go` just enough that its cell (the list content's
// child it is in) shows whole; a cell taller than the list shows its top.
void KeepInView(const UIFrame& f, GameObject* go) {
    ScrollRect* sr = ScrollFor(go);
    RectTransform* content = sr ? sr->content.Get() : nullptr;
    if (!content) return;
    GameObject* cell = go;
    while (cell && cell->transform()->parent() && cell->transform()->parent() != content->transform())
        cell = cell->transform()->parent()->gameObject();
    const UIElement* c = cell && cell->transform()->parent() ? f.Find(cell) : nullptr;
    const UIElement* v = f.Find(sr->viewport ? sr->viewport->gameObject() : sr->gameObject());
    if (!c || !v) return;
    const Rect r = c->rect, view = v->rect;
    float dy = 0;
    if (r.y < view.y || r.h > view.h)
        dy = view.y - r.y;
    else if (r.y + r.h > view.y + view.h)
        dy = (view.y + view.h) - (r.y + r.h);
    sr->velocity = {0, 0};
    if (dy != 0) sr->ScrollBy({0, dy});
}

}  // namespace

void detail::FocusKeys() {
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
    const UIFrame& f = UI::Refresh();
    const UIElement* current = ChooseFocus(f);
    if (!current) return;
    // Nothing over the middle of the screen: the board is in play and owns the arrows.
    const bool overBoard =
        f.Raycast({static_cast<float>(f.width) * 0.5f, static_cast<float>(f.height) * 0.5f});
    const bool wasShown = st.shown;
    if (tab || (arrow && overBoard)) st.shown = true;
    if (tab) {
        current = wasShown ? NextInReading(f, *current) : current;
        st.focused = current->object;
        st.byPlayer = true;
        KeepInView(f, current->object);
    } else if (arrow && overBoard) {
        for (auto [k, d] : kArrows) {
            if (!Input::GetKeyDown(k) || !wasShown) continue;
            if (const UIElement* next = Nearest(f, *current, d)) {
                st.focused = next->object;
                st.byPlayer = true;
                KeepInView(f, next->object);
            }
            break;
        }
    }
    Announce(overBoard);
    if (!press) return;
    // In a panel Enter presses what the ring shows (or the panel's main way on);
    // on the board only a button the player moved to: Space there is no shortcut.
    const bool pressable = overBoard
                               ? (wasShown || st.byPlayer || EnabledComponent<FocusDefault>(current->object))
                               : st.byPlayer;
    st.shown = true;
    Announce(overBoard);
    if (!pressable) return;
    const UIFrame& now = UI::Refresh();
    if (const UIElement* e = FocusedIn(now)) PressFocused(*e);
}

void detail::FocusRing(UIFrame& out) {
    if (!Fo().shown) return;
    const UIElement* e = ChooseFocus(out);
    const bool overPanel =
        out.Raycast({static_cast<float>(out.width) * 0.5f, static_cast<float>(out.height) * 0.5f});
    Announce(e && overPanel);  // the ring may have gone to a default that just showed
    // On the open board a ring the player did not put there would promise an Enter that does nothing.
    if (!e || (!Fo().byPlayer && !overPanel)) return;
    const float t = 5 * std::max(1.0f, Screen::pixelRatio), gap = t;
    const Rect r = e->rect;
    const Rect ring{r.x - gap - t, r.y - gap - t, r.w + 2 * (gap + t), r.h + 2 * (gap + t)};
    const Rect screen{0, 0, static_cast<float>(out.width), static_cast<float>(out.height)};
    auto band = [&](const Rect& q, Color c) { FillQuad(out.draw, q, c, screen); };
    for (int dark = 1; dark >= 0; --dark) {
        const float o = dark ? t * 0.5f : 0;
        const Color c = dark ? kFocusRingDark : kFocusRingLight;
        const Rect q{ring.x - o, ring.y - o, ring.w + 2 * o, ring.h + 2 * o};
        const float w = t + 2 * o;
        band({q.x, q.y, q.w, w}, c);
        band({q.x, q.y + q.h - w, q.w, w}, c);
        band({q.x, q.y + w, w, q.h - 2 * w}, c);
        band({q.x + q.w - w, q.y + w, w, q.h - 2 * w}, c);
    }
}

void detail::HideFocusRing() {
    Fo().shown = false;
    Notice().told = nullptr;
}
void detail::ResetFocus() {
    Fo() = FocusState{};
    Notice().told = nullptr;
}

GameObject* UI::Focused() {
    return Fo().shown ? Fo().focused.Get() : nullptr;
}
bool UI::FocusShown() {
    return Fo().shown && Fo().focused;
}
Signal<GameObject*>& UI::onFocus() {
    return Notice().moved;
}

}  // namespace sw
