// Registration of the shop's components.
#include "game/shop/shop_components.h"

#include "engine/resources/component_registry.h"
#include "game/shop/item_shop.h"
#include "game/shop/shop_grid.h"
#include "game/shop/shop_panel.h"

using sw::ComponentRegistry;

// A shop list's table starts with the fields every list has.
#define LIST_FIELDS(L) SW_FIELD(L, itemTemplate), SW_FIELD(L, listItems), SW_FIELD(L, content)

// Describes the six shop components to the component registry through constant tables: one field
// table for each type and a method table for ShopPanel, all gathered in kTypes and handed over in
// a single Register call. The per-type tables have to be declared before kTypes, which refers to
// them. Being static, they stay valid after the function returns.
void RegisterShopComponents() {
    static constexpr sw::FieldDecl kShopPanel[] = {
        SW_FIELD(ShopPanel, tapToHide),     SW_FIELD(ShopPanel, physicBackEnable),
        SW_FIELD(ShopPanel, duplicated),    SW_FIELD(ShopPanel, contents),
        SW_FIELD(ShopPanel, buttonHome),    SW_FIELD(ShopPanel, tabShop),
        SW_FIELD(ShopPanel, spriteDeactive)};
    // The same three handlers that ShopPanel::Start attaches in code. An authored onClick binding
    // to one of them on the same button would run it in addition to that listener.
    static constexpr sw::MethodDecl kShopPanelMethods[] = {
        SW_METHOD(ShopPanel, ClickSkin), SW_METHOD(ShopPanel, ClickTrail), SW_METHOD(ShopPanel, OnGoHome)};
    // LIST_FIELDS names the members inherited from ShopList through the derived class. shopData is
    // not among them: the list fetches it at run time.
    static constexpr sw::FieldDecl kShopSkin[] = {LIST_FIELDS(ShopSkin), SW_FIELD(ShopSkin, preview)};
    static constexpr sw::FieldDecl kShopTrails[] = {LIST_FIELDS(ShopTrails)};
    static constexpr sw::FieldDecl kItemShop[] = {
        SW_FIELD(ItemShop, content),   SW_FIELD(ItemShop, btnView),     SW_FIELD(ItemShop, selected),
        SW_FIELD(ItemShop, buttonBuy), SW_FIELD(ItemShop, textCostBuy), SW_FIELD(ItemShop, textEquip),
        SW_FIELD(ItemShop, costGroup), SW_FIELD(ItemShop, equipGroup),  SW_FIELD(ItemShop, adsGroup),
        SW_FIELD(ItemShop, ID),        SW_FIELD(ItemShop, costItem),    SW_FIELD(ItemShop, typeShop)};
    static constexpr sw::FieldDecl kCharShop[] = {SW_FIELD(CharShop, listChar)};
    static constexpr sw::FieldDecl kShopGrid[] = {SW_FIELD(ShopGrid, cellSize), SW_FIELD(ShopGrid, spacing),
                                                  SW_FIELD(ShopGrid, padding)};
    // ShopList has no entry of its own; it is abstract, so its fields arrive only through ShopSkin
    // and ShopTrails.
    static constexpr sw::ComponentDecl kTypes[] = {sw::ComponentOf<ShopPanel>(kShopPanel, kShopPanelMethods),
                                                   sw::ComponentOf<ShopSkin>(kShopSkin),
                                                   sw::ComponentOf<ShopTrails>(kShopTrails),
                                                   sw::ComponentOf<ItemShop>(kItemShop),
                                                   sw::ComponentOf<CharShop>(kCharShop),
                                                   sw::ComponentOf<ShopGrid>(kShopGrid)};
    ComponentRegistry::Register(kTypes);
}
