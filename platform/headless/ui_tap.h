// Taps for scripts: a UI object named by scene path or by an authored field,
// or a point in reference units, pressed and released through the same
// hit-tester a finger goes through. A covered, hidden or transparent widget is
// not pressed, and the outcome says why.
#pragma once
#include <string>

#include "engine/ui/ui_system.h"

namespace sw::headless {

struct TapOutcome {
    bool pressed = false;  // a press and release were fed at `point`
    std::string target;    // path of the widget aimed at (empty for a point)
    std::string hit;       // path of what the press lands on (empty for nothing)
    Vec2 point;            // screen pixels
    Rect rect;             // the widget's screen rect
    std::string reason;    // why nothing was pressed
};

// "Canvas/Next", "ResultPanel.buttonNext", "ShopSkin.listItems[4].buttonBuy" or "540 1700".
// Feeds the press into Input for the coming frame.
TapOutcome Tap(const std::string& arg);
// The same for an object in hand.
TapOutcome Tap(GameObject* go);

// The object an authored reference chain names: Type.field, with [index] for lists
// and further .field steps on the component (or object) reached. Null with `error`
// saying which step failed.
GameObject* ResolveFieldPath(const std::string& chain, std::string& error);

// The widget a tap or look argument names (scene path or Type.field); null with `error`.
GameObject* ResolveWidget(const std::string& arg, std::string& error);

// True when `arg` reads as Type.field: a registered type name before the first '.'.
bool IsFieldPath(const std::string& arg);

}  // namespace sw::headless
