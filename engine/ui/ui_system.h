// The canvas UI's frame: every canvas of the loaded scenes laid out for the
// Screen into screen rectangles, draw data, and the hit data presses are tested
// against, all from one walk. The same frame answers what is on screen (tests,
// the headless runner) without GL.
//
// Walk order is draw order: canvases by sortingOrder (then scene order), each
// tree depth first with a parent before its children and siblings in order.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_draw.h"

namespace sw {

// One laid-out UI object. `object` is valid until objects are destroyed: read a
// frame right after building it.
struct UIElement {
    GameObject* object = nullptr;
    Rect rect;                 // screen pixels
    Rect clip;                 // the part of the screen it may show in (scroll views, the screen)
    float alpha = 1;           // canvas groups multiplied down
    Vec2 scale{1, 1};          // screen pixels per canvas unit here
    bool raycast = false;      // takes presses: a raycast target, blocking, not transparent
    bool interactable = true;  // presses deliver events (canvas groups)
    bool visible = false;      // something of it shows: alpha > 0 and not clipped away
    uint32_t drawEnd = 0;      // draw.indices up to here draw it and everything below it
};

struct UIFrame {
    int width = 0, height = 0;
    std::vector<UIElement> elements;  // draw order
    UIDrawList draw;

    const UIElement* Find(const GameObject* go) const;
    // The topmost element taking presses at p (screen pixels), or null.
    const UIElement* Raycast(Vec2 p) const;
};

// What would be on screen for one widget, for tests and scripts.
struct WidgetState {
    bool laidOut = false;  // under an active canvas and active itself
    bool visible = false;
    bool topmost = false;   // a press at `center` lands on it or on something inside it
    bool tappable = false;  // topmost and interactable
    Rect rect;              // screen pixels
    Vec2 center;            // of its visible part
    std::string label;      // its Text, or the first active Text below it
    std::string coveredBy;  // path of what a press at `center` hits instead
    std::string reason;     // why it is not tappable ("inactive: Canvas/Shop", "covered by ...")
};

// A widget a player could press now: it takes clicks, shows, and a press at
// its centre reaches it. What bots and the explorer choose from.
struct Pressable {
    GameObject* object = nullptr;
    Vec2 center;  // screen pixels
    Rect rect;
};

class UI {
public:
    // Lays out every canvas for the current Screen into `out`.
    static void Build(UIFrame& out);
    // Builds the shared frame now and returns it; Latest() returns it without building.
    static const UIFrame& Refresh();
    static const UIFrame& Latest();
    static WidgetState Query(const UIFrame& frame, GameObject* go);
    // Every pressable widget of the frame, in draw order.
    static std::vector<Pressable> Pressables(const UIFrame& frame);

    // Screen rect of one object, computed from its canvas down (no full build);
    // false when it is not under an active canvas. scale: pixels per canvas unit.
    static bool ScreenRect(GameObject* go, Rect& out, Vec2* scale = nullptr);
    // Pixels per canvas unit of the first active scaled canvas (reference units for scripts).
    static float ReferenceScale();

    // "Canvas/Shop/Buy" from the scene root, and back (active scene first, then the persistent one).
    static std::string PathOf(const GameObject* go);
    static GameObject* FindByPath(const std::string& path);

    // Clicks as they fire, after the handler ran, with the live clicked object (the trace listens).
    static Signal<GameObject*>& onClick();

    // Keyboard and gamepad focus over the tappable buttons in front (those a
    // press at their centre reaches, so a panel's backdrop hides what is under
    // it). Tab moves to the next in reading order; arrows move to the nearest in
    // their direction, but only while something covers the middle of the screen
    // (a panel over the board: else arrows are the board's swipes); Enter and
    // Space press the focused one as a click would. In a scroll list the
    // arrows also reach buttons scrolled out of view, and the list scrolls
    // just enough to show the focused one's cell whole. Focus starts on the
    // FocusDefault widget when one shows. The ring is drawn once a key moved or
    // pressed and goes at the next pointer press, so a touch player never sees it.
    static GameObject* Focused();
    static bool FocusShown();
    // The widget the ring goes to, once each time it goes to another (a key
    // moved it, or a default showed); the trace listens, so checks driven by
    // keys press what the ring is on.
    static Signal<GameObject*>& onFocus();

    // Hooks the event system into the current engine's input phase and the
    // swipe recognizer's press filter; EventSystem calls it, repeated calls do nothing.
    static void Attach();
};

}  // namespace sw
