// Keeps a panel clear of the ad banner: while a banner shows at the bottom of
// the screen, the panel's rect ends at the banner's top, so its cards, lists
// and buttons lay out in the room above it. Its backdrop stops there too; the
// opaque banner covers the rest. On the panel's root, in its template.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

class AboveBanner : public sw::Behaviour {
    SW_COMPONENT(AboveBanner)
public:
    void Awake() override;
    // At once on showing, so the panel's first frame is already clear.
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }
    void Refresh();

private:
    sw::Vec2 sizeDelta_{}, anchoredPosition_{};  // as authored
};
