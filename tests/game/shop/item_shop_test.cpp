// Shop cells: the state each cell shows, buying, equipping, the one handler on
// its action button, and the character preview.
#include "tests/game/shop/shop_fixture.h"

namespace {

class ItemShopTest : public ShopFixture {};

// One line of the cell's state table: the player's record and the price go in, and what the cell
// shows and does comes out.
struct StateRow {
    TypeShop kind;
    bool owned, equipped;
    int price;
    // Which of the cell's three button groups is visible: "equip", "cost" or "ads".
    const char* group;
    bool selected;
    const char* textEquip;  // what the equip label reads; "-" left as the earlier state set it
    const char* action;     // what pressing the action button does
};

// Ownership is decided first, so an owned item offers "equip" even at price 0 or -1. Otherwise a
// price above 0 means "cost", and 0 or less means "ads". Skins and trails follow the same rule.
TEST_F(ItemShopTest, EveryStateOfTheCellTable) {
    const StateRow rows[] = {
        {TypeShop::Skin, true, true, 500, "equip", true, "Equiped", "equip"},
        {TypeShop::Skin, true, false, 500, "equip", false, "Select", "equip"},
        {TypeShop::Skin, true, false, 0, "equip", false, "Select", "equip"},
        {TypeShop::Skin, false, false, 1, "cost", false, "-", "buy"},
        {TypeShop::Skin, false, false, 0, "ads", false, "-", "claim"},
        {TypeShop::Skin, false, false, -5, "ads", false, "-", "claim"},
        {TypeShop::Trail, true, true, 800, "equip", true, "Equiped", "equip"},
        {TypeShop::Trail, true, false, 800, "equip", false, "Select", "equip"},
        {TypeShop::Trail, true, false, -1, "equip", false, "Select", "equip"},
        {TypeShop::Trail, false, false, 1, "cost", false, "-", "buy"},
        {TypeShop::Trail, false, false, 0, "ads", false, "-", "claim"},
    };
    for (const StateRow& row : rows) {
        Restart();
        const bool skin = row.kind == TypeShop::Skin;
        SCOPED_TRACE(std::string(skin ? "skin" : "trail") + (row.owned ? " owned" : "") +
                     (row.equipped ? " equipped" : "") + " price " + std::to_string(row.price));
        const int id = 3;
        if (row.owned) skin ? PlayerData::BuySkin(id) : PlayerData::BuyTrail(id);
        if (row.equipped) skin ? PlayerData::SetCurrentSkin(id) : PlayerData::SetCurrentTrail(id);
        // Set after the purchases above, so exactly 10 coins are there when the button is pressed.
        PlayerData::SetCoin(10);
        ItemShop* cell = Cell(row.kind);
        ASSERT_TRUE(cell);
        // A first state of the opposite kind, so the rebuild has something to clear.
        Init(cell, 0, 0, skin ? TypeShop::Trail : TypeShop::Skin);
        // The label as the first state left it; rows marked "-" must still show this text after
        // the rebuild.
        const std::string earlierLabel = cell->textEquip->text;
        Init(cell, id, row.price, row.kind);

        EXPECT_EQ(Group(*cell), row.group);
        EXPECT_EQ(Active(cell->selected), row.selected);
        EXPECT_EQ(cell->textEquip->text, std::string(row.textEquip) == "-" ? earlierLabel : row.textEquip);
        if (std::string(row.group) == "cost") {
            EXPECT_EQ(cell->textCostBuy->text, std::to_string(row.price));
        }
        EXPECT_EQ(cell->typeShop, row.kind);
        // The cell was initialised twice, so a count of 1 shows that the rebuild replaced the
        // first handler and did not add to it.
        EXPECT_EQ(cell->buttonBuy->onClick.listenerCount(), 1u);
        if (skin) {
            EXPECT_EQ(cell->btnView->onClick.listenerCount(), 1u);
        }

        // Drops whatever the set-up dispatched, so the list holds only what the press causes.
        events.clear();
        Press(cell->buttonBuy.Get());
        const std::string action = row.action;
        const int worn = skin ? PlayerData::GetCurrentSkin() : PlayerData::GetCurrentTrail();
        // Holds for the row that is already equipped too: pressing it keeps the item and still
        // refreshes the list once.
        if (action == "equip") {
            EXPECT_EQ(worn, id);
            EXPECT_EQ(refreshes, 1);
        } else if (action == "buy") {  // 10 coins pay for the price of 1
            EXPECT_EQ(worn, id);
            EXPECT_EQ(PlayerData::Coin(), 9);
        } else {  // no video to watch: nothing happens
            // The item is not granted, so the worn id is still the default 0.
            EXPECT_EQ(worn, 0);
            EXPECT_EQ(refreshes, 0);
            EXPECT_TRUE(events.empty());
        }
    }
}

// The prices are compared at the edge: 499 coins fail against 500, exactly 500 succeed and leave
// 0, and 1200 leave 700. A purchase charges, unlocks and equips in one press.
TEST_F(ItemShopTest, BuyingNeedsAtLeastThePrice) {
    struct Row {
        int coins;
        bool bought;
        int coinsAfter;
    };
    for (const Row& row : {Row{499, false, 499}, Row{500, true, 0}, Row{1200, true, 700}}) {
        for (TypeShop kind : {TypeShop::Skin, TypeShop::Trail}) {
            Restart();
            SCOPED_TRACE(std::to_string(row.coins) + (kind == TypeShop::Skin ? " skin" : " trail"));
            const bool skin = kind == TypeShop::Skin;
            PlayerData::SetCoin(row.coins);
            ItemShop* cell = Cell(kind);
            Init(cell, 4, 500, kind);
            events.clear();
            Press(cell->buttonBuy.Get());

            EXPECT_EQ(PlayerData::Coin(), row.coinsAfter);
            EXPECT_EQ(skin ? PlayerData::HasSkin(4) : PlayerData::HasTrail(4), row.bought);
            EXPECT_EQ(skin ? PlayerData::GetCurrentSkin() : PlayerData::GetCurrentTrail(),
                      row.bought ? 4 : 0);
            EXPECT_EQ(refreshes, row.bought ? 1 : 0);
            const std::string changed = (skin ? "ChangeSkin 4" : "ChangeTrail 4");
            // One event either way: a purchase announces the newly worn item, a refusal announces
            // the missing coins and changes nothing.
            EXPECT_EQ(events, row.bought ? std::vector<std::string>{changed}
                                         : std::vector<std::string>{"NotEnoughGold"});
        }
    }
}

// The refresh rebuilds the cell from inside the press that is still being handled, so the buy
// handler is replaced while it runs. The inner rebuild passes no refresh of its own, which keeps
// the second press from rebuilding again.
TEST_F(ItemShopTest, ARefreshAfterAPurchaseLeavesOnlyTheEquipHandler) {
    PlayerData::SetCoin(2000);
    ItemShop* cell = Cell(TypeShop::Skin);
    // The list's refresh: the cell rebuilt from the record, as every cell is after an action.
    cell->Initialized(
        nullptr, 5, 1500, [cell] { cell->Initialized(nullptr, 5, 1500, nullptr, TypeShop::Skin); },
        TypeShop::Skin);
    Press(cell->buttonBuy.Get());
    // 2000 - 1500 = 500: the price was charged once.
    ASSERT_EQ(PlayerData::Coin(), 500);
    EXPECT_EQ(Group(*cell), "equip");
    EXPECT_EQ(cell->textEquip->text, "Equiped");
    EXPECT_EQ(cell->buttonBuy->onClick.listenerCount(), 1u);
    EXPECT_EQ(cell->btnView->onClick.listenerCount(), 1u);
    // A second press equips again; a leftover buy handler would charge 1500 more.
    PlayerData::SetCurrentSkin(0);
    Press(cell->buttonBuy.Get());
    EXPECT_EQ(PlayerData::Coin(), 500);
    // The worn skin was put back to 0 before the second press, so reading 5 again proves that the
    // equip handler ran.
    EXPECT_EQ(PlayerData::GetCurrentSkin(), 5);
}

// The rows share one player record, so their order matters: the skin closed early comes before the
// skin watched to the end, otherwise skin 2 would already be owned when the first case expects it
// not to be.
TEST_F(ItemShopTest, AWatchedVideoUnlocksAndEquipsAndAnEarlyCloseGrantsNothing) {
    StartAds("fill=1,latency=0.1,fail=0,video=1,retry=0.1");
    PlayerData::SetCoin(40);
    struct Row {
        TypeShop kind;
        bool watch;
    };
    for (const Row& row :
         {Row{TypeShop::Skin, false}, Row{TypeShop::Trail, true}, Row{TypeShop::Skin, true}}) {
        const bool skin = row.kind == TypeShop::Skin;
        SCOPED_TRACE(std::string(skin ? "skin" : "trail") + (row.watch ? " watched" : " closed early"));
        // Loading takes some frames, and each row needs a video of its own, so this steps until
        // one is ready, for 60 steps at most.
        for (int i = 0; i < 60 && !AdsManager::Instance()->HasRewardVideo(); ++i) Step();
        ItemShop* cell = Cell(row.kind);
        Init(cell, 2, 0, row.kind);
        // There is no Restart() between rows, so the count of the previous row must be cleared by
        // hand.
        refreshes = 0;
        Press(cell->buttonBuy.Get());
        Step(3);
        EXPECT_FALSE(skin ? PlayerData::HasSkin(2) : PlayerData::HasTrail(2));  // nothing before the reward
        // The cell may be gone by the time the reward comes: the item is still granted.
        if (row.watch) sw::DestroyImmediate(cell->gameObject());
        // Ends the wait in one of two ways: the viewer stays to the end, or closes the video
        // before the reward is due.
        ASSERT_TRUE(row.watch ? sw::admediation::AdMediation::Watch()
                              : sw::admediation::AdMediation::Close());
        Step(120);  // the rest of the one-second video, then its callbacks
        EXPECT_EQ(skin ? PlayerData::HasSkin(2) : PlayerData::HasTrail(2), row.watch);
        EXPECT_EQ(skin ? PlayerData::GetCurrentSkin() : PlayerData::GetCurrentTrail(), row.watch ? 2 : 0);
        // The refresh still comes once although the watched cell was destroyed, so the reward
        // callback must not depend on the cell being alive.
        EXPECT_EQ(refreshes, row.watch ? 1 : 0);
        // An item unlocked by a video costs no coins.
        EXPECT_EQ(PlayerData::Coin(), 40);
    }
}

// Both cells use id 3, but only the skin is owned: the trail cell still offers the video, and
// equipping the skin leaves the worn trail at 0.
TEST_F(ItemShopTest, SkinThreeAndTrailThreeAreIndependent) {
    PlayerData::BuySkin(3);
    ItemShop* skin = Cell(TypeShop::Skin);
    ItemShop* trail = Cell(TypeShop::Trail);
    Init(skin, 3, 0, TypeShop::Skin);
    Init(trail, 3, 0, TypeShop::Trail);
    EXPECT_EQ(Group(*skin), "equip");
    EXPECT_EQ(Group(*trail), "ads");

    Press(skin->buttonBuy.Get());
    EXPECT_EQ(PlayerData::GetCurrentSkin(), 3);
    EXPECT_EQ(PlayerData::GetCurrentTrail(), 0);
    EXPECT_FALSE(PlayerData::HasTrail(3));
}

// The cell is initialised twice on purpose: a leftover view handler would show up as a second
// preview event.
TEST_F(ItemShopTest, TheViewButtonPreviewsTheSkinOfItsCell) {
    ItemShop* cell = Cell(TypeShop::Skin);
    Init(cell, 7, 1200, TypeShop::Skin);
    Init(cell, 7, 1200, TypeShop::Skin);
    events.clear();
    Press(cell->btnView.Get());
    EXPECT_EQ(events, std::vector<std::string>{"PreviewChar 7"});
}

TEST_F(ItemShopTest, CharShopShowsOnlyTheModelOfTheId) {
    auto* go = scene().CreateGameObject("Preview");
    auto* preview = go->AddComponent<CharShop>();
    std::vector<sw::GameObject*> models;
    for (int i = 0; i < 5; ++i) {
        // The models are children of the preview object, so they are destroyed with it, and the
        // pointers in this list must not be read after that.
        models.push_back(scene().CreateGameObject("Model" + std::to_string(i), go->transform()));
        preview->listChar.push_back(models.back());
    }
    // One digit per model in list order, 1 for active: with id 2 of five models it reads "00100".
    auto shown = [&] {
        std::string out;
        for (auto* m : models) out += m->activeSelf() ? '1' : '0';
        return out;
    };
    // Id 7 comes right after 4, so "00000" requires the last model to be hidden, not merely no new
    // one shown. 5 is the first id past the end of the list, and -1 lies before its start.
    for (auto [id, expect] :
         {std::pair{2, "00100"}, {0, "10000"}, {4, "00001"}, {7, "00000"}, {5, "00000"}, {-1, "00000"}}) {
        Tarn::EventDispatcher::Instance()->Dispatch(EventKey::PreviewChar(id));
        EXPECT_EQ(shown(), expect) << "id " << id;
    }
    // Gone with its object: a later preview reaches nothing.
    sw::DestroyImmediate(go);
    // No expectation follows, since the models are gone as well; the test passes if this dispatch
    // returns normally.
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::PreviewChar(1));
}

}  // namespace
