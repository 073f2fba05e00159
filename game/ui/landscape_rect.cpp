// A widget's placement by the screen's orientation.
#include "game/ui/landscape_rect.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

// Switches a widget between its authored placement and a landscape one as the screen's shape
// changes. Awake has to save the authored values before the first Refresh overwrites them.
void LandscapeRect::Awake() {
    if (auto* rt = gameObject()->GetComponent<sw::RectTransform>())
        upright_[0] = rt->anchorMin, upright_[1] = rt->anchorMax, upright_[2] = rt->pivot,
        upright_[3] = rt->sizeDelta, upright_[4] = rt->anchoredPosition;
}

void LandscapeRect::Refresh() {
    auto* rt = gameObject()->GetComponent<sw::RectTransform>();
    if (!rt) return;
    // A square screen counts as upright.
    const bool wide = sw::Screen::width > sw::Screen::height;
    const sw::Vec2* v = upright_;
    // Must keep the order in which Awake fills upright_, because the writes below go by index.
    const sw::Vec2 landscape[5] = {anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition};
    if (wide) v = landscape;
    rt->anchorMin = v[0];
    rt->anchorMax = v[1];
    rt->pivot = v[2];
    rt->sizeDelta = v[3];
    rt->anchoredPosition = v[4];
}
