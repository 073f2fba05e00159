// A widget kept at the whole reference's size on a wide screen.
#include "game/ui/reference_size.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"

// Walks up to the nearest scaler above, then divides the scale that fits the whole reference by
// the one in use, so that the canvas's own growth cancels out.
void ReferenceSize::Refresh() {
    const sw::CanvasScaler* scaler = nullptr;
    for (sw::Transform* t = transform()->parent(); t && !scaler; t = t->parent())
        scaler = t->gameObject()->GetComponent<sw::CanvasScaler>();
    if (!scaler || scaler->uiScaleMode != sw::CanvasScaler::ScaleMode::ScaleWithScreenSize ||
        scaler->screenMatchMode != sw::CanvasScaler::ScreenMatchMode::Expand ||
        scaler->referenceResolution.y <= 0)
        return;
    const float w = static_cast<float>(sw::Screen::width), h = static_cast<float>(sw::Screen::height);
    const float now = scaler->ScaleFor(w, h, 1);
    const float whole = std::min(w / scaler->referenceResolution.x, h / scaler->referenceResolution.y);
    // Never enlarges: whole 0.5 against now 0.8 gives 0.625, while whole 1.2 against now 1 stays
    // at 1. Without a positive scale it is 1.
    const float s = now > 0 ? std::min(1.0f, whole / now) : 1;
    transform()->SetLocalScale({s, s, 1});
}
