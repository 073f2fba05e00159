// The shop: a panel with a skins tab and a trails tab, each a scrolling list
// with one ItemShop cell per catalogue item. The lists are built the first
// time their tab shows and re-initialised after every successful action of one
// of their cells; reopening the shop only selects the skins tab again.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/resources/resources.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui.h"
#include "game/progress/shop_hard_data.h"
#include "game/shop/item_shop.h"
#include "game/ui/button_base.h"
#include "game/ui/panel.h"

class ShopPanel : public Panel {
    SW_COMPONENT(ShopPanel)
public:
    ShopPanel() {
        tapToHide = true;
        physicBackEnable = true;
    }

    std::vector<sw::Handle<sw::GameObject>> contents;  // [0] skins, [1] trails
    sw::Handle<ButtonBase> buttonHome;
    std::vector<sw::Handle<ButtonBase>> tabShop;  // [0] skins, [1] trails; each on an Image
    std::shared_ptr<sw::Sprite> spriteDeactive;   // drawn over the inactive tab

    void ClickSkin();
    void ClickTrail();
    void OnGoHome();

    void Start() override;
    void OnEnable() override { ClickSkin(); }
    // The skins tab, the one a first show opens on, gets its cells.
    void BuildAhead() override;

private:
    // Shows contents[active], hides the other, and marks the other tab inactive.
    void SelectTab(int active);
};

// What the two lists share: the cells, their parent and the catalogue.
class ShopList : public sw::Behaviour {
public:
    std::shared_ptr<sw::Template> itemTemplate;   // carries ItemShop
    std::vector<sw::Handle<ItemShop>> listItems;  // cell of item id i at i
    sw::Handle<sw::RectTransform> content;        // the scrolling area
    std::shared_ptr<ShopHardData> shopData;

    // Re-initialises every cell from the catalogue and the player record;
    // creates and removes no cells.
    void UpdateUIShop();

    void Awake() override;

protected:
    // Builds the cells while the list is still hidden and unwoken; its Start then only refreshes them.
    void BuildListAhead();
    bool builtAhead_ = false;
    virtual TypeShop Kind() const = 0;
    virtual const std::vector<std::shared_ptr<sw::Sprite>>* Icons() const = 0;
    virtual const std::vector<int>* Costs() const = 0;
    // Builds one cell per icon, in catalogue order.
    void BuildList();
    // The refresh each cell calls back; safe after the list is gone.
    sw::Callback<void()> RefreshCallback();
    // Puts a still copy of item i's own model (a skin's character, a trail) in
    // cell i's "Model" view; a cell without a model keeps its flat icon.
    void ShowModels(const std::vector<sw::Handle<sw::GameObject>>* models);
};

class ShopSkin : public ShopList {
    SW_COMPONENT(ShopSkin)
public:
    static constexpr int kCheatCoins = 30000;
    // Authored, optional: the preview, whose models the cells show as their icons.
    sw::Handle<CharShop> preview;

    void Start() override { InitShopSkin(); }
    // S adds coins, for trying the shop out.
    void Update() override;
    // Its cells and their models, before the shop first shows.
    void BuildAhead();

protected:
    TypeShop Kind() const override { return TypeShop::Skin; }
    const std::vector<std::shared_ptr<sw::Sprite>>* Icons() const override;
    const std::vector<int>* Costs() const override;

private:
    // Builds the list with the preview's characters as icons, then starts the
    // preview on the equipped skin.
    void InitShopSkin();
};

class ShopTrails : public ShopList {
    SW_COMPONENT(ShopTrails)
public:
    void Start() override { InitShopTrails(); }

protected:
    TypeShop Kind() const override { return TypeShop::Trail; }
    const std::vector<std::shared_ptr<sw::Sprite>>* Icons() const override;
    const std::vector<int>* Costs() const override;

private:
    // Builds the list with the avatar's own trails as icons.
    void InitShopTrails();
};
