// Shop cells and the character preview.
#include "game/shop/item_shop.h"

#include <string>

#include "engine/prefs/preference_store.h"
#include "game/ads/ads_manager.h"
#include "game/framework/event_dispatcher.h"
#include "game/progress/player_data.h"

namespace {
// Builds shop cells from the player record and carries out what their buttons ask. Initialized
// picks one state and binds its handler; the handler changes the record and then runs the shared
// callback, through which the list builds its cells again. The preview is a separate component,
// reached by events and not by a pointer from the cell.
void SetActive(const sw::Handle<sw::GameObject>& go, bool active) {
    if (auto* g = go.Get()) g->SetActive(active);
}
}  // namespace

void ItemShop::Initialized(std::shared_ptr<sw::Sprite> data, int idItem, int cost,
                           sw::Callback<void()> onClick, TypeShop typeShop_) {
    typeShop = typeShop_;
    auto* action = buttonBuy.Get();
    // Without this, a cell rebuilt after a purchase would run OnBuy as well as OnEquip on the next
    // press.
    if (action) action->onClick.RemoveAllListeners();
    if (auto* icon = content.Get()) icon->sprite = std::move(data);
    SetActive(selected, false);
    // Shared ownership lets a handler keep the callback alive while this member is being replaced.
    // An empty callback becomes null, which the handlers test for.
    onAction = onClick ? std::make_shared<const sw::Callback<void()>>(std::move(onClick)) : nullptr;
    // ID and typeShop must be set before Owned and Equipped are asked, since both read them.
    ID = idItem;
    costItem = cost;
    // All three groups go off first, so a reused cell shows only the group of its new state.
    SetActive(costGroup, false);
    SetActive(equipGroup, false);
    SetActive(adsGroup, false);
    if (typeShop == TypeShop::Skin) {
        if (auto* view = btnView.Get()) {
            view->onClick.RemoveAllListeners();
            view->onClick.AddListener<&ItemShop::OnPreview>(this);
        }
    }
    // The handlers capture `this`: they live in this cell's own buttons.
    if (Owned()) {
        SetActive(equipGroup, true);
        const bool equipped = Equipped();
        SetActive(selected, equipped);
        if (auto* t = textEquip.Get()) t->text = equipped ? kEquiped : kSelect;
        if (action) action->onClick.AddListener<&ItemShop::OnEquip>(this);
        return;
    }
    // Ownership has been tested already, so an owned item priced 0 shows the equip group and not
    // the video.
    if (costItem <= 0) {
        SetActive(adsGroup, true);
        if (action) action->onClick.AddListener<&ItemShop::OnClaim>(this);
        return;
    }
    SetActive(costGroup, true);
    if (action) action->onClick.AddListener<&ItemShop::OnBuy>(this);
    if (auto* t = textCostBuy.Get()) t->text = std::to_string(costItem);
}

bool ItemShop::Owned() const {
    return typeShop == TypeShop::Skin ? PlayerData::HasSkin(ID) : PlayerData::HasTrail(ID);
}

bool ItemShop::Equipped() const {
    return ID == (typeShop == TypeShop::Skin ? PlayerData::GetCurrentSkin() : PlayerData::GetCurrentTrail());
}

void ItemShop::Grant(TypeShop type, int id, const std::shared_ptr<const sw::Callback<void()>>& onAction) {
    {
        // The inner scope closes the batch before the callback runs, so the refresh is not part of
        // it.
        sw::PreferenceStore::Batch batch;
        if (type == TypeShop::Skin) {
            PlayerData::BuySkin(id);
            PlayerData::SetCurrentSkin(id);
        } else {
            PlayerData::BuyTrail(id);
            PlayerData::SetCurrentTrail(id);
        }
    }
    if (onAction) (*onAction)();
}

void ItemShop::OnPreview() {
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::PreviewChar(ID));
}

void ItemShop::OnBuy() {
    // An exact amount is enough: 500 coins buy an item priced 500 and leave 0.
    if (PlayerData::Coin() < costItem) {
        Tarn::EventDispatcher::Instance()->Dispatch(EventKey::NotEnoughGold());
        return;
    }
    // Held: the refresh re-initialises this very cell.
    auto refresh = onAction;
    {
        // Paid and owned in one save: a kill between the two would lose the coins.
        sw::PreferenceStore::Batch batch;
        PlayerData::SetCoin(PlayerData::Coin() - costItem);
        // Null holds back the refresh, which would otherwise run inside the open batch; it runs
        // once below, after the batch has closed.
        Grant(typeShop, ID, nullptr);
    }
    if (refresh) (*refresh)();
}

void ItemShop::OnClaim() {
    AdsManager* ads = AdsManager::Instance();
    // With no video ready the press does nothing, and the cell keeps its state.
    if (!ads || !ads->HasRewardVideo()) return;
    // By value: the reward comes later, when this cell may have been rebuilt or destroyed.
    ads->ShowRewardVideo([type = typeShop, id = ID, refresh = onAction] { Grant(type, id, refresh); },
                         nullptr);
}

void ItemShop::OnEquip() {
    if (typeShop == TypeShop::Skin)
        PlayerData::SetCurrentSkin(ID);
    else
        PlayerData::SetCurrentTrail(ID);
    // A copy, because the refresh can assign a new onAction to this cell while the old callback is
    // still running.
    auto refresh = onAction;
    if (refresh) (*refresh)();
}

void CharShop::Awake() {
    // Each listener added here has its matching removal in OnDestroy, with the same object and
    // method; a new one needs both.
    auto bus = Tarn::EventDispatcher::Instance();
    bus->AddListener<EventKey::PreviewChar>(this, &CharShop::OnPreviewChar);
    bus->AddListener<EventKey::ChangeSkin>(this, &CharShop::OnChangeSkin);
}

void CharShop::OnEnable() {
    // Discards a preview left from the last time the shop was open.
    Preview(PlayerData::GetCurrentSkin());
}

void CharShop::OnDestroy() {
    auto bus = Tarn::EventDispatcher::Instance();
    bus->RemoveListener<EventKey::PreviewChar>(this, &CharShop::OnPreviewChar);
    bus->RemoveListener<EventKey::ChangeSkin>(this, &CharShop::OnChangeSkin);
}

void CharShop::Preview(int id) {
    // Each model is set on every call, so the one shown before needs no remembering. With four
    // models, id 2 shows the third, and id 4 or -1 shows none.
    for (size_t i = 0; i < listChar.size(); ++i) SetActive(listChar[i], static_cast<int>(i) == id);
}
