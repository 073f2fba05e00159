// One cell of the shop's skin or trail list, and the character preview.
//
// A cell is rebuilt from the player record by every Initialized call: it shows
// the price (not owned, price >= 1), the unlock-by-video group (not owned,
// price <= 0) or the equip group ("Select" / "Equiped") for an owned item, and
// binds the one handler of that state to its action button. After a successful
// buy, unlock or equip it runs onAction, which the list uses to re-initialise
// every cell.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui.h"
#include "game/framework/event_key.h"
#include "game/ui/button_base.h"

enum class TypeShop { Trail = 0, Skin = 1 };

class ItemShop : public sw::Behaviour {
    SW_COMPONENT(ItemShop)
public:
    static constexpr const char* kSelect = "Select";
    static constexpr const char* kEquiped = "Equiped";

    // Authored in the cell template.
    sw::Handle<sw::Image> content;        // the item's icon
    sw::Handle<ButtonBase> btnView;       // skin cells: preview this skin
    sw::Handle<sw::GameObject> selected;  // marker of the equipped item
    sw::Handle<ButtonBase> buttonBuy;     // buy, equip or unlock, by state
    sw::Handle<sw::Text> textCostBuy;
    sw::Handle<sw::Text> textEquip;
    sw::Handle<sw::GameObject> costGroup;
    sw::Handle<sw::GameObject> equipGroup;
    sw::Handle<sw::GameObject> adsGroup;

    int ID = 0;
    int costItem = 0;
    TypeShop typeShop = TypeShop::Skin;
    // Shared: the refresh it runs re-initialises this very cell, and a video's reward may outlive it.
    std::shared_ptr<const sw::Callback<void()>> onAction;

    // (Re)builds the cell for one item; may be called any number of times.
    // Code-bound handlers of the action button (and of a skin cell's view
    // button) are dropped first, so exactly one state handler stays bound.
    void Initialized(std::shared_ptr<sw::Sprite> data, int idItem, int cost, sw::Callback<void()> onClick,
                     TypeShop typeShop_);

    // Button handlers, bound by Initialized.
    void OnPreview();
    void OnBuy();
    void OnClaim();
    void OnEquip();

private:
    bool Owned() const;
    bool Equipped() const;
    // Owns and equips the item, then refreshes the list. Static: a video's
    // reward may arrive after the cell is gone, and is granted all the same.
    static void Grant(TypeShop type, int id, const std::shared_ptr<const sw::Callback<void()>>& onAction);
};

// The shop's character preview: one model per skin id, showing only the one
// the last PreviewChar named; an id outside the list shows none. It comes back
// to the equipped skin whenever that changes and whenever the shop shows, so a
// skin only viewed never stays on as if it were the player's.
class CharShop : public sw::Behaviour {
    SW_COMPONENT(CharShop)
public:
    std::vector<sw::Handle<sw::GameObject>> listChar;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Preview(int id);
    void OnPreviewChar(EventKey::PreviewChar e) { Preview(e.id); }
    void OnChangeSkin(EventKey::ChangeSkin e) { Preview(e.skinId); }
};
