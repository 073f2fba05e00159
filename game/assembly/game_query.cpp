// Game queries for bots.
#include "game/assembly/game_query.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/progress/player_data.h"
#include "game/shop/shop_panel.h"
#include "game/ui/gift_panel.h"
#include "game/ui/hud_system.h"
#include "game/ui/ingame_panel.h"
#include "game/ui/panel.h"
#include "game/ui/result_panel.h"

namespace {

// The shown panel of that type, the last opened when several are.
const Panel* Shown(const std::string& type) {
    // Searched for rather than asked for through Instance(), so a query made before the HUD exists
    // answers null and leaves the scene as it was.
    auto* hud = sw::Engine::Current().FindObjectOfType<HUDSystem>();
    if (!hud) return nullptr;
    const Panel* found = nullptr;
    // There is no early exit: a later match replaces an earlier one, so the order of hud->panels
    // decides which of two shown panels of one type wins. Entries whose handle is empty are passed
    // over.
    for (const auto& h : hud->panels)
        if (const Panel* p = h.Get(); p && p->gameObject()->activeInHierarchy() && type == p->TypeName())
            found = p;
    return found;
}

// Answers with the object itself or null, so calls can be chained and a null input falls straight
// through. The list is asked for anew on every call, so the answer holds for this moment only and
// should not be kept for a later frame.
sw::GameObject* Pressable(sw::GameObject* object) {
    if (!object) return nullptr;
    for (const sw::Pressable& pressable : sw::UI::Pressables(sw::UI::Refresh()))
        if (pressable.object == object) return object;
    return nullptr;
}

sw::GameObject* Object(const sw::Handle<ButtonBase>& button) {
    ButtonBase* b = button.Get();
    return b ? b->gameObject() : nullptr;
}

// The cast is sound only because Shown compared the panel's TypeName() with P::kTypeName. A panel
// class used here must report exactly that name, and no other class may share it.
template <class P>
const P* ShownOf() {
    return static_cast<const P*>(Shown(P::kTypeName));
}

}  // namespace

GameManager* BoardQuery::Find() {
    // Looked up, never made: Instance() would create an empty board controller before the home scene.
    if (!gm_) gm_ = sw::Engine::Current().FindObjectOfType<GameManager>();
    // While no controller exists each call searches again; once one is found the handle answers,
    // until it goes empty and the search is repeated.
    return gm_.Get();
}

const sw::rules::BoardState* BoardQuery::Board() {
    GameManager* gm = Find();
    return gm ? &gm->Board() : nullptr;
}

// False also stands for having no controller yet, so a caller who wants to swipe must check
// Board() as well.
bool BoardQuery::Moving() {
    GameManager* gm = Find();
    return gm && gm->IsMove();
}

// Unlike PressableChoice this does not consult the UI's pressable list, so a non-null button says
// nothing about whether a press would reach it.
sw::GameObject* BoardQuery::HintButton() {
    auto* panel = sw::Engine::Current().FindObjectOfType<IngamePanel>();
    ButtonBase* button = panel ? panel->buttonHint.Get() : nullptr;
    return button ? button->gameObject() : nullptr;
}

sw::ScopedConnection BoardQuery::OnHint(sw::Callback<void(sw::rules::Direction)> slot) {
    return BoardWatch().hinted.Connect(std::move(slot));
}

// True here while PressableWayOn gives null means the way exists but cannot be pressed yet, which
// lets a caller tell waiting from being stuck.
bool HasWayOn(const std::string& panel) {
    const Panel* p = Shown(panel);
    return p && p->WayOn();
}

sw::GameObject* PressableWayOn(const std::string& panel) {
    const Panel* p = Shown(panel);
    return Pressable(p ? p->WayOn() : nullptr);
}

// Every case goes through the same three steps: the panel must be shown, its button must exist,
// and the UI must list it. Null does not tell which step failed.
sw::GameObject* PressableChoice(Choice choice) {
    switch (choice) {
        case Choice::VideoReward:
        case Choice::SkipLevel:
        case Choice::Replay: {
            const auto* p = ShownOf<ResultPanel>();
            if (!p) return nullptr;
            return Pressable(Object(choice == Choice::VideoReward ? p->buttonX5
                                    : choice == Choice::SkipLevel ? p->buttonSkipLv
                                                                  : p->buttonReplay));
        }
        case Choice::ClaimGift:
        case Choice::LoseGift: {
            const auto* p = ShownOf<GiftPanel>();
            return p ? Pressable(Object(choice == Choice::ClaimGift ? p->buttonClaim : p->buttonLoseIt))
                     : nullptr;
        }
        case Choice::OpenShop: {
            const auto* p = ShownOf<IngamePanel>();
            return p ? Pressable(Object(p->buttonShop)) : nullptr;
        }
        case Choice::TrailsTab:
        case Choice::LeaveShop: {
            const auto* p = ShownOf<ShopPanel>();
            if (!p) return nullptr;
            if (choice == Choice::LeaveShop) return Pressable(Object(p->buttonHome));
            // The trails list is the second entry, index 1, so a shop with fewer than two tabs
            // answers null instead of reading past the end.
            return p->tabShop.size() > 1 ? Pressable(Object(p->tabShop[1])) : nullptr;
        }
    }
    return nullptr;
}

// Works backwards from what can be pressed: for each pressable object it climbs to the nearest
// ancestor with an ItemShop, then keeps the object only if it is that cell's buy button and the
// item is not owned.
std::vector<ShopOffer> PressableOffers() {
    std::vector<ShopOffer> offers;
    if (!ShownOf<ShopPanel>()) return offers;
    for (const sw::Pressable& pressable : sw::UI::Pressables(sw::UI::Refresh())) {
        // A cell's action button is a child of the cell that carries ItemShop.
        sw::Transform* parent = pressable.object->transform()->parent();
        for (; parent; parent = parent->parent())
            if (parent->gameObject()->GetComponent<ItemShop>()) break;
        ItemShop* cell = parent ? parent->gameObject()->GetComponent<ItemShop>() : nullptr;
        // Other pressable things inside a cell, and those outside any cell, are dropped here.
        if (!cell || Object(cell->buttonBuy) != pressable.object) continue;
        const bool owned =
            cell->typeShop == TypeShop::Skin ? PlayerData::HasSkin(cell->ID) : PlayerData::HasTrail(cell->ID);
        // A negative cost is reported as 0, so a cell with costItem -1 reads as unlocked by a
        // video, while one with 500 keeps its price.
        if (!owned) offers.push_back({pressable.object, std::max(0, cell->costItem)});
    }
    return offers;
}

int Coins() {
    return PlayerData::Coin();
}
