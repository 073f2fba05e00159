// The shop panel and its two lists.
#include "game/shop/shop_panel.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/player.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"

// Runs the shop's tabs and fills its two lists. Enabling the panel selects the skins tab;
// SelectTab activates that content, and the list's Start creates its cells from the catalogue, or
// refreshes them if BuildAhead already did. Each cell receives a callback to UpdateUIShop, which
// feeds catalogue data into the existing cells again. In all of this an index is the item id: the
// same i selects the icon, the cost, the cell and the model.
void ShopPanel::Start() {
    if (auto* b = buttonHome.Get()) b->onClick.AddListener<&ShopPanel::OnGoHome>(this);
    if (tabShop.size() > 0)
        if (auto* b = tabShop[0].Get()) b->onClick.AddListener<&ShopPanel::ClickSkin>(this);
    if (tabShop.size() > 1)
        if (auto* b = tabShop[1].Get()) b->onClick.AddListener<&ShopPanel::ClickTrail>(this);
}

// Prepares the skins list only; the trails list is built by its own Start.
void ShopPanel::BuildAhead() {
    if (auto* skins = contents.empty() ? nullptr : contents[0].Get())
        if (auto* list = skins->GetComponent<ShopSkin>()) list->BuildAhead();
}

void ShopPanel::ClickSkin() {
    SelectTab(0);
}
void ShopPanel::ClickTrail() {
    SelectTab(1);
}

void ShopPanel::SelectTab(int active) {
    // Activate first: a list builds itself the first time its content shows.
    for (int i : {active, 1 - active}) {
        // A panel with fewer than two contents still works: the absent one is skipped.
        if (i >= static_cast<int>(contents.size())) continue;
        if (auto* go = contents[i].Get()) go->SetActive(i == active);
    }
    for (int i = 0; i < 2 && i < static_cast<int>(tabShop.size()); ++i) {
        auto* tab = tabShop[i].Get();
        auto* image = tab ? tab->GetComponent<sw::Image>() : nullptr;
        if (image) image->overrideSprite = i == active ? nullptr : spriteDeactive;
    }
    // A skin only viewed on the skins tab goes with it.
    if (active == 1)
        Tarn::EventDispatcher::Instance()->Dispatch(EventKey::PreviewChar(PlayerData::GetCurrentSkin()));
}

void ShopPanel::OnGoHome() {
    Panel::Hide();
}

void ShopList::Awake() {
    if (auto* resources = ResourcesData::Instance()) shopData = resources->ShopData();
}

// Fetches the catalogue itself, since Awake has not run on a list that is still hidden.
void ShopList::BuildListAhead() {
    if (auto* resources = ResourcesData::Instance(); resources && !shopData) shopData = resources->ShopData();
    BuildList();
    // Stays false when no cell came out, so that a later Start makes a full build instead of
    // refreshing nothing.
    builtAhead_ = !listItems.empty();
}

sw::Callback<void()> ShopList::RefreshCallback() {
    return [list = sw::Handle<ShopList>(this)] {
        if (auto* l = list.Get()) l->UpdateUIShop();
    };
}

void ShopList::BuildList() {
    // Forgets the old handles but destroys no cell objects, so a build belongs on a list that has
    // no cells yet. ShopSkin relies on builtAhead_ for that.
    listItems = {};
    const auto* icons = Icons();
    const auto* costs = Costs();
    // Without a catalogue the list just stays empty; callers detect this through listItems.
    if (!icons || icons->empty() || !costs) return;
    if (!itemTemplate) {
        sw::Log::Error("{0}: no cell template", TypeName());
        return;
    }
    // The shorter table sets the count: 5 icons and 4 costs give 4 cells, so both lookups stay in
    // range.
    for (size_t i = 0; i < icons->size() && i < costs->size(); ++i) {
        sw::GameObject* go = sw::Instantiate(itemTemplate, content ? content->transform() : nullptr);
        auto* cell = go ? go->GetComponent<ItemShop>() : nullptr;
        if (!cell) {
            sw::Log::Error("{0}: the cell template has no ItemShop", TypeName());
            // Every cell comes from the same template, so the first failure ends the build. The
            // object just created is removed because no list entry would refer to it.
            if (go) sw::Destroy(go);
            return;
        }
        // The position in the catalogue is passed on as the item's id.
        cell->Initialized((*icons)[i], static_cast<int>(i), (*costs)[i], RefreshCallback(), Kind());
        listItems.push_back(cell);
    }
}

void ShopList::UpdateUIShop() {
    const auto* icons = Icons();
    const auto* costs = Costs();
    if (!icons || !costs) return;
    // Indexed: a cell's refresh runs inside one of these calls' handlers.
    for (size_t i = 0; i < listItems.size() && i < icons->size() && i < costs->size(); ++i)
        if (auto* cell = listItems[i].Get())
            cell->Initialized((*icons)[i], static_cast<int>(i), (*costs)[i], RefreshCallback(), Kind());
}

const std::vector<std::shared_ptr<sw::Sprite>>* ShopSkin::Icons() const {
    return shopData ? &shopData->DataSkins.IconSkins : nullptr;
}
const std::vector<int>* ShopSkin::Costs() const {
    return shopData ? &shopData->DataSkins.CostSkins : nullptr;
}

// Adds a copy without removing an earlier one, so it must run once per set of cells. That is why
// InitShopSkin calls it only on the branch that has just built them.
void ShopList::ShowModels(const std::vector<sw::Handle<sw::GameObject>>* models) {
    for (size_t i = 0; i < listItems.size(); ++i) {
        auto* cell = listItems[i].Get();
        auto* icon = cell ? cell->content.Get() : nullptr;
        sw::Transform* view = icon ? icon->transform()->Find("Model") : nullptr;
        if (!view) continue;
        // A missing list, an index past its end and a dead handle all lead to null here, and so to
        // the flat icon.
        sw::GameObject* model = models && i < models->size() ? (*models)[i].Get() : nullptr;
        sw::GameObject* copy = model ? sw::Instantiate(model, view) : nullptr;
        if (copy) copy->SetActive(true);
        // Hidden without a model, so that an empty view does not stay over the icon.
        view->gameObject()->SetActive(copy != nullptr);
        // The flat icon under the view would show at its rounded corners.
        if (copy) icon->color.a = 0;
    }
}

void ShopSkin::BuildAhead() {
    BuildListAhead();
    if (!builtAhead_) return;
    const CharShop* models = preview.Get();
    ShowModels(models ? &models->listChar : nullptr);
}

// Two ways in: cells built ahead already hold their models and need only fresh state, while a list
// without cells is built and given models here. If that build yields nothing, the preview event is
// not sent either.
void ShopSkin::InitShopSkin() {
    if (builtAhead_) {
        UpdateUIShop();  // the record may have changed since the cells were built
    } else {
        BuildList();
        if (listItems.empty()) return;
        const CharShop* models = preview.Get();
        ShowModels(models ? &models->listChar : nullptr);
    }
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::PreviewChar(PlayerData::GetCurrentSkin()));
}

void ShopSkin::Update() {
    if (sw::Input::GetKeyDown(sw::Key::S)) PlayerData::AddCoin(kCheatCoins);
}

void ShopTrails::InitShopTrails() {
    BuildList();
    // The shop opens over a level: its avatar carries one trail per trail id.
    const Player* avatar = sw::FindObjectOfType<Player>();
    // With no avatar in the scene the null list makes every cell keep its flat icon.
    ShowModels(avatar ? &avatar->trails : nullptr);
}

const std::vector<std::shared_ptr<sw::Sprite>>* ShopTrails::Icons() const {
    return shopData ? &shopData->DataTrails.IconTrails : nullptr;
}
const std::vector<int>* ShopTrails::Costs() const {
    return shopData ? &shopData->DataTrails.CostTrails : nullptr;
}
