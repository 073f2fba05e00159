// UI pointer delivery: presses, drags, clicks and the wheel, routed to the
// topmost raycast target's handlers during the frame's input phase.
#include <map>

#include "engine/core/engine.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/ui/ui_internal.h"

namespace sw {

using namespace detail;

namespace {

// One press, followed from down to release. The targets are chosen at the down and kept, so the up
// goes to the widget that got the down even when the pointer has since left it.
struct PressState {
    bool active = false;
    int id = 0;
    Vec2 pressPos;
    bool dragging = false;
    bool interactable = true;
    Handle<GameObject> hit, downTarget, clickTarget;
    Handle<ScrollRect> scroll;
};

struct InputState {
    uint64_t engineSerial = 0;
    bool filterInstalled = false;
    PressState press;
    Signal<GameObject*> clicked;
    ScopedConnection inputPhase;  // to the current engine's input phase
    std::map<int, Vec2> lastPos;  // per pointer, for move deltas across frames
};
InputState& In() {
    return Services::Current().Get<InputState>();
}

// Calls the handler only if the target itself still has it enabled. The lookup is repeated at
// delivery because an earlier handler may have disabled or removed the component.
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
    // A press on a non-interactable element stays active with its scroll view but no targets, so a
    // list can still be dragged by a disabled row.
    if (!p.interactable) return;
    p.downTarget = HandlerFor<IPointerDownHandler>(hit->object, nullptr);
    p.clickTarget = HandlerFor<IPointerClickHandler>(hit->object, nullptr);
    // Null when nothing up the tree handles a press; the event system is then handed null as the
    // selection.
    GameObject* selectable = p.clickTarget ? p.clickTarget.Get() : p.downTarget.Get();
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(selectable);
    PointerEventData data{e.position, p.pressPos, e.id, p.downTarget ? p.downTarget : p.clickTarget};
    Deliver<IPointerDownHandler>(p.downTarget.Get(), [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void OnMove(const PointerEvent& e, Vec2 delta) {
    PressState& p = In().press;
    if (!p.active || e.id != p.id) return;
    EventSystem* es = EventSystem::current();
    // In screen pixels: a dragThreshold of 10 at a pixel ratio of 2 takes 20 pixels of travel.
    const float threshold = (es ? es->dragThreshold : 10.0f) * Screen::pixelRatio;
    if (!p.dragging && (e.position - p.pressPos).Magnitude() >= threshold) {
        // Set even with no scroll view, since a drag also rules out the click in OnUp.
        p.dragging = true;
        if (p.scroll) {
            p.scroll->BeginDrag();
            delta = e.position - p.pressPos;  // the travel before the threshold scrolls too
        }
    }
    if (p.dragging && p.scroll) p.scroll->Drag(delta);
}

// A cancelled pointer (the system took the touch) releases like an up, and clicks nothing.
void OnUp(const UIFrame& f, const PointerEvent& e) {
    PressState& p = In().press;
    if (!p.active || e.id != p.id) return;
    // The state is cleared before any handler runs, so the handlers already find the press over;
    // the rest works from the copy.
    PressState done = p;
    p = PressState{};
    if (done.dragging && done.scroll) done.scroll->EndDrag();
    if (!done.interactable) return;
    PointerEventData data{e.position, done.pressPos, e.id,
                          done.downTarget ? done.downTarget : done.clickTarget};
    // Sent after drags and cancels too, so a widget that got the down also hears of the release.
    Deliver<IPointerUpHandler>(done.downTarget.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (done.dragging || !done.clickTarget || e.kind == PointerEvent::Kind::Cancel) return;
    const UIElement* over = f.Raycast(e.position);
    // The release must land on something whose nearest click handler is the one pressed; a
    // different child of the same button still counts.
    if (!over || HandlerFor<IPointerClickHandler>(over->object, nullptr) != done.clickTarget.Get()) return;
    GameObject* clicked = done.clickTarget.Get();
    Deliver<IPointerClickHandler>(clicked, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    // The handler may have destroyed what it clicked: only a live object is passed on.
    if (clicked && clicked->IsAlive()) In().clicked.Emit(clicked);
}

void OnWheel(const UIFrame& f, const WheelEvent& w) {
    ScrollRect* sr = nullptr;
    if (const UIElement* hit = f.Raycast(w.position)) sr = ScrollFor(hit->object);
    // A list whose surface takes no raycasts is found by its visible area instead, the topmost
    // under the pointer first.
    if (!sr)
        for (auto it = f.elements.rbegin(); it != f.elements.rend() && !sr; ++it)
            if (it->visible && it->rect.Intersect(it->clip).Contains(w.position))
                sr = EnabledComponent<ScrollRect>(it->object);
    if (!sr) return;
    Rect r;
    Vec2 s{1, 1};
    // Called for the scale alone. A delta of 1, a sensitivity of 20 and a scale of 1.5 scroll 30
    // pixels.
    UI::ScreenRect(sr->gameObject(), r, &s);
    const float px = w.delta * sr->scrollSensitivity;
    sr->velocity = {0, 0};
    sr->ScrollBy(sr->vertical ? Vec2{0, px * s.y} : Vec2{px * s.x, 0});
}

// Runs in the engine's input phase: focus keys first, then pointer events in order, then the
// wheel. Without an event system the press in progress is dropped, and no up is delivered for it.
void ProcessInput() {
    InputState& in = In();
    if (!EventSystem::current()) {
        in.press = PressState{};
        return;
    }
    FocusKeys();
    const auto& events = Input::pointerEvents();
    const auto& wheels = Input::wheelEvents();
    if (events.empty() && wheels.empty()) return;
    std::map<int, Vec2>& lastPos = in.lastPos;
    for (const PointerEvent& e : events) {
        // Laid out afresh for each event: a handler of the previous one may have
        // moved, shown or destroyed widgets.
        const UIFrame& f = UI::Refresh();
        // A pointer with no stored position counts as not having moved, so its first event gives a
        // delta of zero.
        auto it = lastPos.find(e.id);
        const Vec2 last = it == lastPos.end() ? e.position : it->second;
        switch (e.kind) {
            case PointerEvent::Kind::Down:
                // Any pointer down hides the ring, even one that hits no widget or comes from a
                // second finger.
                HideFocusRing();
                OnDown(f, e);
                break;
            case PointerEvent::Kind::Move:
                OnMove(e, e.position - last);
                break;
            case PointerEvent::Kind::Up:
            case PointerEvent::Kind::Cancel:
                OnUp(f, e);
                break;
        }
        if (e.kind == PointerEvent::Kind::Up || e.kind == PointerEvent::Kind::Cancel)
            lastPos.erase(e.id);
        else
            lastPos[e.id] = e.position;
    }
    for (const WheelEvent& w : wheels) OnWheel(UI::Refresh(), w);
}

}  // namespace

// Down and up go to the nearest handler from the target upward, the click to the target itself.
// Liveness is checked after the handlers, as any of them may destroy the widget. `target` must not
// be null.
void detail::PressWidget(GameObject* target, Vec2 at) {
    PointerEventData data{at, at, -1, target};
    Deliver<IPointerDownHandler>(HandlerFor<IPointerDownHandler>(target, nullptr),
                                 [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    Deliver<IPointerUpHandler>(HandlerFor<IPointerUpHandler>(target, nullptr),
                               [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (!target->IsAlive()) return;
    Deliver<IPointerClickHandler>(target, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    if (target->IsAlive()) In().clicked.Emit(target);
}

Signal<GameObject*>& UI::onClick() {
    return In().clicked;
}

// May be called repeatedly: the press filter is installed once, while the per-engine part runs
// again when the engine's serial changes.
void UI::Attach() {
    InputState& in = In();
    if (!in.filterInstalled) {
        in.filterInstalled = true;
        // Looks up the current engine at each call instead of capturing one, so a single filter
        // serves later engines too.
        Input::SetPressFilter([](const PointerEvent& down) {
            if (!Engine::HasCurrent() || !EventSystem::current()) return false;
            return UI::Refresh().Raycast(down.position) != nullptr;
        });
    }
    if (!Engine::HasCurrent()) return;
    Engine& engine = Engine::Current();
    if (in.engineSerial == engine.serial()) return;
    in.engineSerial = engine.serial();
    in.press = PressState{};
    ResetFocus();  // a new game starts with no ring
    in.inputPhase = engine.OnPhase(FramePhase::Input).Connect(ProcessInput);
}

}  // namespace sw
