// Stacked panels share one dim.
#include "game/ui/panel_dim.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

namespace {

// The panel's own dim: a direct child carrying PanelDim, shown.
const PanelDim* DimOf(const sw::GameObject* panel) {
    // A hidden panel is passed over, so the dim falls to the next open one behind it.
    if (!panel->activeInHierarchy()) return nullptr;
    for (auto* child : panel->transform()->children())
        if (auto* dim = child->gameObject()->GetComponent<PanelDim>();
            dim && child->gameObject()->activeSelf())
            return dim;
    return nullptr;
}

}  // namespace

// Saved before Refresh can set the image's alpha to 0.
void PanelDim::Awake() {
    if (auto* image = GetComponent<sw::Image>()) alpha_ = image->color.a;
}

void PanelDim::Refresh() {
    auto* image = GetComponent<sw::Image>();
    auto* panel = transform()->parent();
    if (!image || !panel || !panel->parent()) return;
    const PanelDim* front = nullptr;
    const auto& siblings = panel->parent()->children();
    // Later siblings draw in front, so the search runs from the end. With a gift over the result
    // card, the gift's dim is found first and the card's turns clear.
    for (auto it = siblings.rbegin(); it != siblings.rend() && !front; ++it)
        front = DimOf((*it)->gameObject());
    // Just the alpha changes; the object stays active, as DimOf requires.
    image->color.a = front == this ? alpha_ : 0;
}
