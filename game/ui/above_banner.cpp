// A panel's rect raised above the banner.
#include "game/ui/above_banner.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ad_overlay.h"

// Shortens a panel from below by the height of the ad banner. Awake stores the authored size and
// position, and Refresh computes from those stored values each time, so running every frame never
// adds up and the authored rect returns once the banner is gone.
void AboveBanner::Awake() {
    if (auto* rt = gameObject()->GetComponent<sw::RectTransform>())
        sizeDelta_ = rt->sizeDelta, anchoredPosition_ = rt->anchoredPosition;
}

void AboveBanner::Refresh() {
    auto* rt = gameObject()->GetComponent<sw::RectTransform>();
    sw::Transform* parent = transform()->parent();
    if (!rt || !parent) return;
    const AdOverlay* overlay = AdOverlay::Find();
    const float px = overlay ? overlay->BannerHeight() : 0;
    sw::Rect r;
    sw::Vec2 scale{1, 1};
    // Converts banner pixels to canvas units: 150 px at scale 1.5 are 100 units.
    const float units =
        px > 0 && sw::UI::ScreenRect(parent->gameObject(), r, &scale) && scale.y > 0 ? px / scale.y : 0;
    // The bottom edge up by `units`, the top where it was.
    rt->sizeDelta = {sizeDelta_.x, sizeDelta_.y - units};
    // With pivot 0.5 and 100 units, the rect loses 100 in height and its centre rises by 50, which
    // leaves the top edge in place.
    rt->anchoredPosition = {anchoredPosition_.x, anchoredPosition_.y + units * (1 - rt->pivot.y)};
}
