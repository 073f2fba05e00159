// The ripple: placed from the press point in the button's own canvas units and
// grown to reach the button's farthest corner, so it covers the button as it fades.
#include "game/utils/ripple_button.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/ui/ui_system.h"
#include "game/ui/ui_components.h"

namespace {
constexpr const char* kHolderName = "Ripple";
}

void RippleButton::OnPointerDown(const sw::PointerEventData& e) {
    // Before the press scale starts, so the press point is read against the rest rect.
    if (interactable) StartRipple(e.position);
    ButtonBase::OnPointerDown(e);
}

void RippleButton::OnDisable() {
    HideRipple();
    ButtonBase::OnDisable();
}

sw::Image* RippleButton::ripple() const {
    sw::Image* d = disc_.Get();
    return d && holder_ && holder_->activeSelf() ? d : nullptr;
}

sw::GameObject* RippleButton::Holder() {
    if (holder_ && disc_) return holder_.Get();
    // A copied button brings its copied holder along: use it rather than stack another.
    sw::GameObject* h = nullptr;
    if (sw::Transform* t = transform()->Find(kHolderName)) h = t->gameObject();
    if (!h) h = gameObject()->scene()->CreateGameObject(kHolderName, transform());
    // An enabled scroll view that never scrolls: it clips the disc to the button.
    auto* clip = h->GetComponent<sw::ScrollRect>();
    if (!clip) clip = h->AddComponent<sw::ScrollRect>();
    clip->content.Reset();
    clip->horizontal = clip->vertical = clip->inertia = false;
    sw::GameObject* discObj = h->transform()->childCount() > 0
                                  ? h->transform()->GetChild(0)->gameObject()
                                  : gameObject()->scene()->CreateGameObject("Disc", h->transform());
    auto* rt = discObj->GetComponent<sw::RectTransform>();
    if (!rt) rt = discObj->AddComponent<sw::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};  // positioned from the button's lower-left corner
    rt->pivot = {0.5f, 0.5f};
    auto* img = discObj->GetComponent<sw::Image>();
    if (!img) img = discObj->AddComponent<sw::Image>();
    img->raycastTarget = false;  // presses go to the button underneath
    holder_ = h;
    disc_ = img;
    h->transform()->SetAsLastSibling();  // over the button's own widgets
    return h;
}

void RippleButton::StartRipple(sw::Vec2 p) {
    sw::Rect r;
    sw::Vec2 s;
    if (!sw::UI::ScreenRect(gameObject(), r, &s) || r.Empty() || s.x <= 0 || s.y <= 0) return;
    sw::GameObject* h = Holder();
    sw::Image* disc = disc_.Get();
    auto* rt = disc->GetComponent<sw::RectTransform>();
    // Screen pixels, y down, to canvas units from the lower-left corner, y up.
    const sw::Vec2 at{(p.x - r.x) / s.x, (r.y + r.h - p.y) / s.y};
    const sw::Vec2 size{r.w / s.x, r.h / s.y};
    float reach = 0;
    for (sw::Vec2 corner : {sw::Vec2{0, 0}, sw::Vec2{size.x, 0}, sw::Vec2{0, size.y}, size})
        reach = std::max(reach, (corner - at).Magnitude());
    rt->anchoredPosition = at;
    rt->sizeDelta = {0, 0};
    disc->color = rippleColor;
    disc->cornerRadius = 0;
    h->SetActive(true);
    tween_.Kill();
    sw::Handle<sw::Image> d(disc);
    const sw::Color c = rippleColor;
    sw::Handle<sw::RectTransform> place(rt);
    tween_ = sw::Tweens::Float(disc, 0, 1, std::max(rippleTime, 0.0f),
                               [d, place, c, reach](float t) {
                                   sw::RectTransform* rt = place.Get();
                                   if (!d || !rt) return;
                                   const float diameter = 2 * reach * t;
                                   rt->sizeDelta = {diameter, diameter};
                                   d->cornerRadius = diameter / 2;
                                   d->color = {c.r, c.g, c.b, c.a * (1 - t)};
                               })
                 .SetEase(sw::Ease::OutQuad)
                 .SetUpdate(true)
                 .OnComplete([this, self = sw::Handle<RippleButton>(this)] {
                     if (self) HideRipple();
                 });
}

void RippleButton::HideRipple() {
    tween_.Kill();
    if (holder_) holder_->SetActive(false);
}

void RegisterRippleButton() {
    if (!sw::ComponentRegistry::Find(ButtonBase::kTypeName)) RegisterUIComponents();
    auto type = sw::ComponentRegistry::Register<RippleButton>();
    if (!type.Inherit<ButtonBase>()) sw::Log::Error("RegisterRippleButton: ButtonBase is not registered");
    static constexpr sw::FieldDecl kOwn[] = {SW_FIELD(RippleButton, rippleColor),
                                             SW_FIELD(RippleButton, rippleTime)};
    type.Add(kOwn);
}
