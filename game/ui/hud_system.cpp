// HUD controller: event routes to panels.
#include "game/ui/hud_system.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "game/framework/event_dispatcher.h"
#include "game/ui/hud_panels.h"
#include "game/ui/save_notice.h"

namespace {
// Shown by name: the shop's class lives with the shop, above this module.
constexpr const char* kShopPanel = "ShopPanel";
bool AnyPanel(const Panel&) {
    return true;
}
}  // namespace

void HUDSystem::Awake() {
    auto bus = Tarn::EventDispatcher::Instance();
    bus->AddListener<EventKey::StartNewLevel>(this, &HUDSystem::OnStartNewLevel);
    bus->AddListener<EventKey::AdNotReady>(this, &HUDSystem::OnAdNotReady);
    bus->AddListener<EventKey::NotEnoughGold>(this, &HUDSystem::OnNotEnoughGold);
}

void HUDSystem::Start() {
    Tarn::EventDispatcher::Instance()->AddListener<EventKey::ShowResult>(this, &HUDSystem::OnShowResult);
    SaveFailedNotice::TellPending();
    // Most likely first: the first win's result, then the shop its board offers.
    ReadAhead({ResultPanel::kTypeName, kShopPanel, GiftPanel::kTypeName, RateUI::kTypeName,
               EnoughGoldPopup::kTypeName, AdNotReady::kTypeName, SaveFailedNotice::kTypeName});
}

void HUDSystem::Update() {
    PreloadTemplates();
    if (sw::Input::GetKeyDown(sw::Key::Escape)) Back();
}

void HUDSystem::OnDestroy() {
    auto bus = Tarn::EventDispatcher::Instance();
    bus->RemoveListener<EventKey::ShowResult>(this, &HUDSystem::OnShowResult);
    bus->RemoveListener<EventKey::StartNewLevel>(this, &HUDSystem::OnStartNewLevel);
    bus->RemoveListener<EventKey::AdNotReady>(this, &HUDSystem::OnAdNotReady);
    bus->RemoveListener<EventKey::NotEnoughGold>(this, &HUDSystem::OnNotEnoughGold);
}

void HUDSystem::ToFront(Panel* panel) {
    if (!panel) return;
    panel->transform()->SetAsLastSibling();
    // The can't-save notice speaks about the whole game: it stays in front until dismissed.
    auto* parent = panel->transform()->parent();
    if (!parent) return;
    for (auto* sibling : parent->children())
        if (auto* notice = sibling->gameObject()->GetComponent<SaveFailedNotice>();
            notice && notice != panel && sibling->gameObject()->activeSelf()) {
            sibling->SetAsLastSibling();
            return;
        }
}

void HUDSystem::OnStartNewLevel(EventKey::StartNewLevel e) {
    auto* panel = Show<IngamePanel>({}, ShowType::KeepCurrent);
    if (!panel) return;
    panel->StartNewLevel(e.levelStart);
    ToFront(panel);
    // A level that starts under an open panel (the rate prompt opened while an
    // interstitial played) leaves that panel in front: the board's buttons must
    // not sit above a prompt's backdrop.
    for (const auto& h : activing)
        if (Panel* other = h.Get(); other && other != panel && other->gameObject()->activeSelf())
            ToFront(other);
}

void HUDSystem::OnShowResult(EventKey::ShowResult e) {
    auto* panel = Show<ResultPanel>({}, ShowType::KeepCurrent);
    if (!panel) return;
    panel->InitResult(e.isWin);
    ToFront(panel);
}

void HUDSystem::OnNotEnoughGold() {
    ToFront(Show<EnoughGoldPopup>({}, ShowType::KeepCurrent));
}
void HUDSystem::OnAdNotReady() {
    ToFront(Show<AdNotReady>({}, ShowType::KeepCurrent));
}
void HUDSystem::ShowGift() {
    ToFront(Show<GiftPanel>({}, ShowType::KeepCurrent));
}
void HUDSystem::ShowShop() {
    ToFront(ShowPanel(kShopPanel, &AnyPanel, {}, ShowType::KeepCurrent));
}
