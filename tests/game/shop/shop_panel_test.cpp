// The shop panel over the shipped templates: its tabs, the two lists built
// from the catalogue, the refresh after a purchase, and the coins key.
#include "engine/core/transform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/player.h"
#include "game/ui/hud_system.h"
#include "game/ui/ingame_panel.h"
#include "tests/game/shop/shop_fixture.h"

namespace {

// Opens the real shop panel through the HUD and checks what the player would see: tab state, cell
// labels, the previewed character and the coin text. Open supplies the HUD if there is none, shows
// the shop and runs one frame, after which the skins list has its cells; the trails list gets its
// own only after its tab is chosen and another frame has run. The helpers squeeze tabs and cells
// into short strings, so one comparison covers a whole list. Purchases and views are triggered by
// invoking the buttons' click events, and most effects are read back without a further frame.
class ShopPanelTest : public ShopFixture {
protected:
    // The HUD as the home scene has it: the game's panels are laid out for 1080x1920.
    void AddHud() {
        // Open calls this every time, so a test that has already added the HUD keeps that one and
        // does not get a second.
        if (!sw::FindObjectOfType<HUDSystem>()) {
            auto* hud = scene().CreateGameObject("Hud");
            hud->AddComponent<sw::Canvas>();
            auto* scaler = hud->AddComponent<sw::CanvasScaler>();
            scaler->uiScaleMode = sw::CanvasScaler::ScaleMode::ScaleWithScreenSize;
            hud->AddComponent<sw::EventSystem>();
            hud->AddComponent<HUDSystem>();
        }
    }
    ShopPanel* Open() {
        AddHud();
        HUDSystem::Instance()->ShowShop();
        auto* shop = sw::FindObjectOfType<ShopPanel>();
        EXPECT_TRUE(shop && shop->gameObject()->activeSelf());
        // This frame is when a list shown for the first time builds its cells.
        Step();
        return shop;
    }
    template <class L>
    static L* List(ShopPanel* shop, int tab) {
        // Tab 0 holds ShopSkin and tab 1 ShopTrails; L has to match the index, or the lookup does
        // not find the list.
        return shop->contents[tab]->GetComponent<L>();
    }
    // "tabs shown: skins|trails; skins tab image: own|deactive; trails tab image: ..."
    static std::string Tabs(ShopPanel* shop) {
        // A tab without an override sprite shows its own image and reads "own"; "other" exposes an
        // override that is neither nothing nor the deactive sprite.
        auto image = [shop](int i) {
            const auto* img = shop->tabShop[i]->GetComponent<sw::Image>();
            return !img->overrideSprite                          ? "own"
                   : img->overrideSprite == shop->spriteDeactive ? "deactive"
                                                                 : "other";
        };
        // Both lists active at once would read "skins+trails", so a tab that fails to hide its
        // neighbour shows up in the comparison.
        std::string shown = shop->contents[0]->activeSelf() ? "skins" : "";
        if (shop->contents[1]->activeSelf()) shown += shown.empty() ? "trails" : "+trails";
        return shown + " " + image(0) + " " + image(1);
    }
    static std::string Labels(const std::vector<sw::Handle<ItemShop>>& cells) {
        std::string out;
        for (const auto& c : cells) {
            if (!out.empty()) out += ' ';
            // An owned item is told apart by its button text, such as "Select" or "Equiped"; the
            // others give their group name, "cost" or "ads".
            out += Group(*c) == "equip" ? c->textEquip->text : Group(*c);
        }
        return out;
    }
};

TEST_F(ShopPanelTest, AlwaysOpensOnTheSkinsTab) {
    ShopPanel* shop = Open();
    // With a null spriteDeactive, assigning it as the override would leave the tab reading "own",
    // and the comparisons below would mislead.
    ASSERT_TRUE(shop->spriteDeactive);
    EXPECT_EQ(Tabs(shop), "skins own deactive");
    shop->tabShop[1]->onClick.Invoke();
    EXPECT_EQ(Tabs(shop), "trails deactive own");
    // Left while the trails tab is open, so the next show has to go back to skins by itself.
    shop->buttonHome->onClick.Invoke();
    EXPECT_FALSE(shop->gameObject()->activeSelf());

    HUDSystem::Instance()->ShowShop();
    // Read without a step: the tab is reset within the show, not a frame later.
    EXPECT_EQ(Tabs(shop), "skins own deactive");
    shop->tabShop[1]->onClick.Invoke();
    shop->tabShop[0]->onClick.Invoke();
    EXPECT_EQ(Tabs(shop), "skins own deactive");
}

TEST_F(ShopPanelTest, EachListBuildsOneCellPerItemOnce) {
    // Wearing skin 2 and not the initial skin 0 proves that the preview follows the record.
    PlayerData::BuySkin(2);
    PlayerData::SetCurrentSkin(2);
    // Drops whatever the two record calls raised, so that only events from the opening are
    // compared further down.
    events.clear();
    ShopPanel* shop = Open();
    auto* skins = List<ShopSkin>(shop, 0);
    // An ASSERT, because the loop below indexes twelve cells.
    ASSERT_EQ(skins->listItems.size(), 12u);
    auto* preview = sw::FindObjectOfType<CharShop>();
    ASSERT_TRUE(preview);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(skins->listItems[i]->ID, i);
        EXPECT_EQ(skins->listItems[i]->costItem, skins->shopData->DataSkins.CostSkins[i]);
        EXPECT_EQ(skins->listItems[i]->content->sprite, skins->shopData->DataSkins.IconSkins[i]);
        // The icon is the skin's own character, shown whatever the preview shows.
        auto* model = skins->listItems[i]->content->transform()->Find("Model");
        ASSERT_TRUE(model && model->gameObject()->activeSelf());
        ASSERT_EQ(model->children().size(), 1u);
        EXPECT_EQ(model->children()[0]->gameObject()->Name(), preview->listChar[i]->Name());
        EXPECT_TRUE(model->children()[0]->gameObject()->activeSelf());
    }
    // One preview for the whole list: building twelve cells must not raise one event each.
    EXPECT_EQ(events, std::vector<std::string>{"PreviewChar 2"});
    std::string shown;
    // One digit per character with the position as its id, so "001000000000" means that id 2 alone
    // is visible.
    for (const auto& m : preview->listChar) shown += m->activeSelf() ? '1' : '0';
    EXPECT_EQ(shown, "001000000000");

    // The trails list waits for its tab; neither list is rebuilt by reopening.
    auto* trails = List<ShopTrails>(shop, 1);
    EXPECT_TRUE(trails->listItems.empty());
    shop->ClickTrail();
    Step();
    ASSERT_EQ(trails->listItems.size(), 6u);
    EXPECT_EQ(trails->listItems[5]->typeShop, TypeShop::Trail);
    // No avatar to copy a trail from: the flat icon shows.
    EXPECT_FALSE(trails->listItems[5]->content->transform()->Find("Model")->gameObject()->activeSelf());
    // Kept to compare identity after reopening; a rebuilt list could have the same size but
    // different cells.
    const auto firstSkinCell = skins->listItems[0];
    shop->OnGoHome();
    HUDSystem::Instance()->ShowShop();
    Step();
    EXPECT_EQ(skins->listItems.size(), 12u);
    EXPECT_EQ(skins->listItems[0], firstSkinCell);
    // Counts the objects under the content as well, since leftover cells from a second build might
    // be missing from listItems.
    EXPECT_EQ(skins->content->transform()->children().size(), 12u);
}

// The HUD builds the shop hidden in quiet frames; its show takes those cells and
// shows the record as it is then, not as it was when they were built.
TEST_F(ShopPanelTest, AShopBuiltAheadShowsTheRecordOfItsShow) {
    AddHud();
    // Enough idle frames for the HUD to have built the shop and all its skin cells.
    Step(40);
    // The `true` is passed because the shop being looked for is still hidden.
    auto* shop = sw::FindObjectOfType<ShopPanel>(true);
    ASSERT_TRUE(shop);
    EXPECT_FALSE(shop->gameObject()->activeSelf());
    auto* skins = List<ShopSkin>(shop, 0);
    ASSERT_EQ(skins->listItems.size(), 12u);
    const auto firstCell = skins->listItems[0];
    // Building ahead must stay silent: a preview event here would come before the player has
    // opened anything.
    EXPECT_TRUE(events.empty());

    PlayerData::BuySkin(2);
    PlayerData::SetCurrentSkin(2);
    events.clear();
    EXPECT_EQ(Open(), shop);
    EXPECT_EQ(skins->listItems[0], firstCell);
    EXPECT_EQ(skins->content->transform()->children().size(), 12u);
    // Listed by id: 0 is owned but not worn, 2 is worn, 3, 6 and 9 are unlocked by a video, and
    // the rest cost coins. The cells were built before skin 2 was bought, so "Equiped" in third
    // place can come only from a refresh at the show.
    EXPECT_EQ(Labels(skins->listItems), "Select cost Equiped ads cost cost ads cost cost ads cost cost");
    for (const auto& c : skins->listItems) {
        // Cells are set up once ahead and brought up to date at the show. A second listener left
        // behind would run the purchase twice on one click.
        EXPECT_EQ(c->buttonBuy->onClick.listenerCount(), 1u);
        auto* model = c->content->transform()->Find("Model");
        ASSERT_TRUE(model && model->gameObject()->activeSelf());
        EXPECT_EQ(model->children().size(), 1u);
    }
    EXPECT_EQ(events, std::vector<std::string>{"PreviewChar 2"});
}

// Each trail's icon is the avatar's own trail of that id, however many are worn.
TEST_F(ShopPanelTest, TrailCellsShowTheAvatarsOwnTrails) {
    // The avatar has to exist before the trail cells are built, as their models are copied from
    // it; without one the cells fall back to the flat icon.
    auto* avatar =
        sw::Instantiate(sw::Resources::Load<sw::Template>("Templates/Player"))->GetComponent<Player>();
    ASSERT_TRUE(avatar);
    ShopPanel* shop = Open();
    shop->ClickTrail();
    Step();
    auto* trails = List<ShopTrails>(shop, 1);
    ASSERT_EQ(trails->listItems.size(), avatar->trails.size());
    for (size_t i = 0; i < trails->listItems.size(); ++i) {
        SCOPED_TRACE(i);
        auto* model = trails->listItems[i]->content->transform()->Find("Model");
        ASSERT_TRUE(model && model->gameObject()->activeSelf());
        ASSERT_EQ(model->children().size(), 1u);
        sw::GameObject* copy = model->children()[0]->gameObject();
        EXPECT_EQ(copy->Name(), avatar->trails[i]->Name());
        EXPECT_TRUE(copy->activeSelf());
        // The copy must keep its renderer, since an object with only the right name would draw no
        // trail.
        EXPECT_TRUE(copy->GetComponent<sw::TrailRenderer>());
    }
}

TEST_F(ShopPanelTest, APurchaseRefreshesEverySkinCellAndNoTrailCell) {
    ShopPanel* shop = Open();
    // Visits the trails tab for a frame so that its cells exist, then returns to skins; otherwise
    // the trail comparison would be between two empty strings.
    shop->ClickTrail();
    Step();
    shop->ClickSkin();
    Step();
    auto* skins = List<ShopSkin>(shop, 0);
    auto* trails = List<ShopTrails>(shop, 1);
    EXPECT_EQ(Labels(skins->listItems), "Equiped cost cost ads cost cost ads cost cost ads cost cost");
    PlayerData::BuyTrail(1);  // elsewhere, as a gift would: shows only at the trails' next refresh
    // Taken after BuyTrail but before any refresh of the trail cells, so it holds the outdated
    // label of trail 1. If the skin purchase refreshed the trails as well, that label would change
    // and the later comparison would fail.
    const std::string trailsBefore = Labels(trails->listItems);

    // Exactly the price of skin 2, so the purchase succeeds at the boundary and leaves 0.
    PlayerData::SetCoin(750);
    skins->listItems[2]->buttonBuy->onClick.Invoke();
    EXPECT_EQ(PlayerData::Coin(), 0);
    // Buying also equips: skin 0 drops from "Equiped" to "Select" and skin 2 takes its place.
    EXPECT_EQ(Labels(skins->listItems), "Select cost Equiped ads cost cost ads cost cost ads cost cost");
    EXPECT_EQ(Labels(trails->listItems), trailsBefore);
    // Each refresh has to replace the buy listener and not add to it, or the next click would act
    // more than once.
    for (const auto& c : skins->listItems) EXPECT_EQ(c->buttonBuy->onClick.listenerCount(), 1u);

    // Too few coins for skin 4: the notice's event, and nothing changes.
    events.clear();
    skins->listItems[4]->buttonBuy->onClick.Invoke();
    EXPECT_EQ(events, std::vector<std::string>{"NotEnoughGold"});
    EXPECT_EQ(Labels(skins->listItems), "Select cost Equiped ads cost cost ads cost cost ads cost cost");
}

TEST_F(ShopPanelTest, ThePreviewComesBackToTheEquippedSkinAfterEveryAction) {
    // Done before the shop opens, so that a video is ready when skin 3 is pressed.
    StartAds("fill=1,latency=0.1,fail=0,video=1,retry=0.1");
    PlayerData::SetCoin(750);
    ShopPanel* shop = Open();
    auto* skins = List<ShopSkin>(shop, 0);
    auto* preview = sw::FindObjectOfType<CharShop>();
    ASSERT_TRUE(preview);
    // Lists the ids of all visible characters. A preview that failed to hide the previous one
    // would read "0 5" and not match a single id.
    auto shown = [preview] {
        std::string ids;
        for (size_t i = 0; i < preview->listChar.size(); ++i)
            if (preview->listChar[i]->activeSelf()) ids += (ids.empty() ? "" : " ") + std::to_string(i);
        return ids;
    };
    auto view = [&](int id) { skins->listItems[id]->btnView->onClick.Invoke(); };
    EXPECT_EQ(shown(), "0");
    view(5);
    EXPECT_EQ(shown(), "5");  // only viewed
    skins->listItems[2]->buttonBuy->onClick.Invoke();
    EXPECT_EQ(shown(), "2") << "bought";
    view(7);
    // Skin 7 is only viewed, so leaving the tab and returning must bring back skin 2, the one
    // worn.
    shop->ClickTrail();
    shop->ClickSkin();
    EXPECT_EQ(shown(), "2") << "tab switch";
    view(4);
    skins->listItems[0]->buttonBuy->onClick.Invoke();
    EXPECT_EQ(shown(), "0") << "selected";
    view(8);
    shop->OnGoHome();
    HUDSystem::Instance()->ShowShop();
    Step();
    EXPECT_EQ(shown(), "0") << "reopened";
    view(1);
    skins->listItems[3]->buttonBuy->onClick.Invoke();  // unlock by a video
    // The video starts some frames after the press. The wait is capped at 120 frames, and if
    // nothing shows, the last expectation reports it.
    for (int i = 0;
         i < 120 && sw::admediation::AdMediation::Showing().kind == sw::admediation::ShowState::Kind::None;
         ++i)
        Step();
    sw::admediation::AdMediation::Watch();
    // The reward arrives during later frames, so the loop watches the record until skin 3 is worn,
    // for at most 180 frames.
    for (int i = 0; i < 180 && PlayerData::GetCurrentSkin() != 3; ++i) Step();
    EXPECT_EQ(shown(), "3") << "unlocked by a video";
}

TEST_F(ShopPanelTest, TheShopCountsItsOwnCoinBalance) {
    PlayerData::SetCoin(1200);
    ShopPanel* shop = Open();
    auto* coins = shop->gameObject()->GetComponentInChildren<CurencyInfo>();
    ASSERT_TRUE(coins);
    EXPECT_EQ(coins->valueText->text, "1200");
    List<ShopSkin>(shop, 0)->listItems[2]->buttonBuy->onClick.Invoke();
    // Runs thirty frames before reading the text again, leaving the label time to follow the
    // balance: 1200 - 750 = 450.
    Step(30);
    EXPECT_EQ(coins->valueText->text, "450");
}

TEST_F(ShopPanelTest, TheSKeyAddsCoinsOncePerPressOnTheSkinsTab) {
    ShopPanel* shop = Open();
    PlayerData::SetCoin(5);
    // Lives outside the callback so that setting it back to 0 replays the same key sequence for
    // the second half.
    int frame = 0;
    // Held for four frames, released, pressed again.
    runner->AddBeforeFrame([&frame](double) {
        ++frame;
        // Down on frames 1 and 7, up on 5 and 9: two presses, the first held over several frames.
        // Counting held frames instead of presses would add coins more than twice.
        if (frame == 1 || frame == 7) sw::Input::PressKey(sw::Key::S);
        if (frame == 5 || frame == 9) sw::Input::ReleaseKey(sw::Key::S);
    });
    Step(10);
    EXPECT_EQ(PlayerData::Coin(), 5 + 2 * ShopSkin::kCheatCoins);

    shop->ClickTrail();
    // The callback is still registered, so this repeats both presses with the trails tab open,
    // where they must add nothing.
    frame = 0;
    Step(10);
    EXPECT_EQ(PlayerData::Coin(), 5 + 2 * ShopSkin::kCheatCoins);
}

TEST_F(ShopPanelTest, TheGridFitsTheScreenAndScrollsToItsLastRow) {
    struct Row {
        int width, height, columns;
    };
    // Sideways the list shares the width with the preview beside it.
    for (const Row& row : {Row{720, 1280, 3}, Row{1280, 720, 3}}) {
        // A new engine for each size; the size is set after it and before Open, so the panel is
        // first laid out at the size under test.
        Restart();
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        sw::Screen::width = row.width;
        sw::Screen::height = row.height;
        ShopPanel* shop = Open();
        Step();
        auto* skins = List<ShopSkin>(shop, 0);
        // Queries read a computed layout, so it is refreshed here and again after the scroll; the
        // earlier result would still describe the unscrolled list.
        const auto& frame = sw::UI::Refresh();
        auto state = [&](int i) {
            return sw::UI::Query(frame, skins->listItems[i]->buttonBuy->gameObject());
        };
        auto rectOf = [&](int i) {
            return sw::UI::Query(sw::UI::Latest(), skins->listItems[i]->gameObject()).rect;
        };
        // One row holds `columns` cells side by side; the next starts below.
        EXPECT_FLOAT_EQ(rectOf(row.columns - 1).y, rectOf(0).y);
        // Screen y grows downward. With three columns, cells 0 and 2 share a y and cell 3 has a
        // larger one.
        EXPECT_GT(rectOf(row.columns).y, rectOf(0).y);
        EXPECT_TRUE(state(0).tappable);
        // Cell 11 is in the fourth row, outside the visible part until the list is scrolled.
        EXPECT_FALSE(state(11).tappable) << state(11).reason;

        skins->GetComponent<sw::ScrollRect>()->ScrollBy({0, -5000});  // a long drag up, clamped at the end
        const auto& scrolled = sw::UI::Refresh();
        EXPECT_TRUE(sw::UI::Query(scrolled, skins->listItems[11]->buttonBuy->gameObject()).tappable);
        // The first row must have left the view, which shows that the list moved and does not
        // simply display everything at once.
        EXPECT_FALSE(sw::UI::Query(scrolled, skins->listItems[0]->buttonBuy->gameObject()).tappable);
    }
    // The screen size is static and outlives this test's runner, so the portrait size is set again
    // for the tests that follow.
    sw::Screen::width = 720;
    sw::Screen::height = 1280;
}

TEST_F(ShopPanelTest, AnEmptyCatalogueBuildsNoCellAndPreviewsNothing) {
    auto* go = scene().CreateGameObject("Skins");
    go->SetActive(false);
    auto* list = go->AddComponent<ShopSkin>();
    go->SetActive(true);
    ASSERT_TRUE(list->shopData);  // taken from the holder when created
    // The swap has to fall between activation, by which time shopData is filled, and the first
    // frame, in which cells would be built from it.
    list->shopData = std::make_shared<ShopHardData>();
    events.clear();
    Step();
    EXPECT_TRUE(list->listItems.empty());
    EXPECT_TRUE(events.empty());
}

}  // namespace
