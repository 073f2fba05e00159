// Registration of the shop's components.
#include "game/shop/shop_components.h"

#include "engine/resources/component_registry.h"
#include "game/shop/item_shop.h"
#include "game/shop/shop_grid.h"
#include "game/shop/shop_panel.h"

using sw::ComponentRegistry;

namespace {
template <class L>
sw::ComponentType<L> RegisterList() {
    return ComponentRegistry::Register<L>()
        .Field("itemTemplate", &ShopList::itemTemplate)
        .Field("listItems", &ShopList::listItems)
        .Field("content", &ShopList::content);
}
}  // namespace

void RegisterShopComponents() {
    ComponentRegistry::Register<ShopPanel>()
        .Field("tapToHide", &Panel::tapToHide)
        .Field("physicBackEnable", &Panel::physicBackEnable)
        .Field("duplicated", &Panel::duplicated)
        .Field("contents", &ShopPanel::contents)
        .Field("buttonHome", &ShopPanel::buttonHome)
        .Field("tabShop", &ShopPanel::tabShop)
        .Field("spriteDeactive", &ShopPanel::spriteDeactive)
        .Method("ClickSkin", &ShopPanel::ClickSkin)
        .Method("ClickTrail", &ShopPanel::ClickTrail)
        .Method("OnGoHome", &ShopPanel::OnGoHome);
    RegisterList<ShopSkin>().Field("preview", &ShopSkin::preview);
    RegisterList<ShopTrails>();
    ComponentRegistry::Register<ItemShop>()
        .Field("content", &ItemShop::content)
        .Field("btnView", &ItemShop::btnView)
        .Field("selected", &ItemShop::selected)
        .Field("buttonBuy", &ItemShop::buttonBuy)
        .Field("textCostBuy", &ItemShop::textCostBuy)
        .Field("textEquip", &ItemShop::textEquip)
        .Field("costGroup", &ItemShop::costGroup)
        .Field("equipGroup", &ItemShop::equipGroup)
        .Field("adsGroup", &ItemShop::adsGroup)
        .Field("ID", &ItemShop::ID)
        .Field("costItem", &ItemShop::costItem)
        .Field("typeShop", &ItemShop::typeShop);
    ComponentRegistry::Register<CharShop>().Field("listChar", &CharShop::listChar);
    ComponentRegistry::Register<ShopGrid>()
        .Field("cellSize", &ShopGrid::cellSize)
        .Field("spacing", &ShopGrid::spacing)
        .Field("padding", &ShopGrid::padding);
}
