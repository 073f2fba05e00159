// The shop on the headless fixed-step engine over the shipped assets: the
// catalogue holder, the shipped cell and panel templates, memory preferences,
// and a record of the shop's bus events.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/resources/resources.h"
#include "game/ads/ads_manager.h"
#include "game/assembly/game_start.h"
#include "game/framework/event_dispatcher.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"
#include "game/shop/item_shop.h"
#include "game/shop/shop_panel.h"
#include "platform/headless/runner.h"
#include "sdk/admediation/admediation.h"

// Builds the services, the headless runner, an in-memory player record and the catalogue holder
// before each test, and drops them after it. Bus listeners turn four shop events into strings in
// `events`, so a test can compare what was raised, and in which order, as plain text. Tests move
// time on with Step; Cell and Init exercise one cell without the panel, while StartAds runs frames
// itself until a video is ready. Pointers taken from the scene belong to one SetUp and have to be
// fetched again after Restart.
class ShopFixture : public ::testing::Test {
protected:
    // One id for all four subscriptions; TearDown must remove with the same value.
    static constexpr int kListener = 9001;

    void SetUp() override {
        services = std::make_unique<sw::Services>();
        sw::Log::SetStderr(getenv("SW_TEST_LOG") != nullptr);
        runner = std::make_unique<sw::headless::HeadlessRunner>();
        // Cleared because the old pointer would name an object of the previous runner's scene
        // after a Restart.
        canvas = nullptr;
        events.clear();
        refreshes = 0;
        sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
        RegisterGameComponents();
        // A new memory backend on each SetUp, installed before LoadPlayerData so that the record
        // is read from the empty store and not from what an earlier test wrote.
        sw::PreferenceStore::SetBackend(std::make_shared<sw::MemoryPrefsBackend>());
        PlayerData::LoadPlayerData();
        scene().CreateGameObject("ResourcesData")->AddComponent<ResourcesData>();
        auto bus = Tarn::EventDispatcher::Instance();
        bus->AddListener<EventKey::NotEnoughGold>(
            kListener, std::function<void()>([this] { events.push_back("NotEnoughGold"); }));
        bus->AddListener<EventKey::PreviewChar>(
            kListener, std::function<void(EventKey::PreviewChar)>([this](EventKey::PreviewChar e) {
                events.push_back("PreviewChar " + std::to_string(e.id));
            }));
        bus->AddListener<EventKey::ChangeSkin>(
            kListener, std::function<void(EventKey::ChangeSkin)>([this](EventKey::ChangeSkin e) {
                events.push_back("ChangeSkin " + std::to_string(e.skinId));
            }));
        bus->AddListener<EventKey::ChangeTrail>(
            kListener, std::function<void(EventKey::ChangeTrail)>([this](EventKey::ChangeTrail e) {
                events.push_back("ChangeTrail " + std::to_string(e.trailId));
            }));
    }
    void TearDown() override {
        // The listeners capture `this`, so they are taken off the bus before anything is
        // dismantled. The runner goes before the services, the reverse of the order in SetUp.
        auto bus = Tarn::EventDispatcher::Instance();
        bus->RemoveListener<EventKey::NotEnoughGold>(kListener);
        bus->RemoveListener<EventKey::PreviewChar>(kListener);
        bus->RemoveListener<EventKey::ChangeSkin>(kListener);
        bus->RemoveListener<EventKey::ChangeTrail>(kListener);
        runner.reset();
        services.reset();
    }
    // Both calls are virtual, so a derived fixture's own SetUp runs too. The framework's closing
    // TearDown then pairs with the second SetUp.
    void Restart() {
        TearDown();
        SetUp();
    }

    sw::Scene& scene() { return sw::Engine::Current().activeScene(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runner->Step();
    }

    // A cell from the shipped template of its kind, under a canvas.
    ItemShop* Cell(TypeShop kind) {
        // The canvas is made on first use and shared by later cells of the same test.
        if (!canvas) {
            canvas = scene().CreateGameObject("Canvas");
            canvas->AddComponent<sw::Canvas>();
        }
        auto tpl = sw::Resources::Load<sw::Template>(kind == TypeShop::Skin ? "UI/Shop/ItemSkin"
                                                                            : "UI/Shop/ItemTrail");
        EXPECT_TRUE(tpl);
        sw::LoadError error;
        // A missing template or a failed instantiation is recorded as a failure and yields null,
        // so callers should check the result before using it.
        sw::GameObject* go = tpl ? sw::Instantiate(tpl, canvas->transform(), &error) : nullptr;
        EXPECT_TRUE(go) << error.ToString();
        return go ? go->GetComponent<ItemShop>() : nullptr;
    }
    // Initialises `cell` as the list would, counting the refreshes.
    void Init(ItemShop* cell, int id, int cost, TypeShop kind) {
        cell->Initialized(
            nullptr, id, cost, [this] { ++refreshes; }, kind);
    }
    static bool Active(const sw::Handle<sw::GameObject>& go) { return go && go->activeSelf(); }
    // The group the cell shows: "cost", "equip", "ads", or a list when several show.
    static std::string Group(const ItemShop& c) {
        std::string out;
        // Names are joined in this fixed order: cost and ads both active give "cost+ads", and no
        // active group gives an empty string.
        for (auto [name, go] :
             {std::pair{"cost", &c.costGroup}, {"equip", &c.equipGroup}, {"ads", &c.adsGroup}})
            if (Active(*go)) out += out.empty() ? name : std::string("+") + name;
        return out;
    }
    // Invokes the event directly and not through OnPointerClick, so the button's interactable flag
    // plays no part.
    static void Press(ButtonBase* b) { b->onClick.Invoke(); }

    // The ads facade over the simulated network on the runner's clock, events
    // delivered in the frame; returns once a rewarded video is ready.
    AdsManager* StartAds(const std::string& adsText) {
        std::string error;
        auto settings = sw::admediation::ParseAdsSpec(adsText, error);
        EXPECT_TRUE(settings) << error;
        sw::admediation::AdMediation::Configure(
            *settings, {sw::admediation::Delivery::MainLoop, sw::admediation::ClockKind::Virtual, 5, false});
        // Ties the ad network's virtual clock to the frame time: its delays pass only while frames
        // are stepped.
        runner->AddBeforeFrame([](double t) { sw::admediation::AdMediation::AdvanceTo(t); });
        AdsManager* ads = AdsManager::Instance();
        // Gives up after 120 frames, so a video that never loads fails the check below instead of
        // hanging the test.
        for (int i = 0; i < 120 && !ads->HasRewardVideo(); ++i) Step();
        EXPECT_TRUE(ads->HasRewardVideo());
        return ads;
    }

    std::unique_ptr<sw::Services> services;  // fresh for each SetUp, gone after TearDown
    std::unique_ptr<sw::headless::HeadlessRunner> runner;
    sw::GameObject* canvas = nullptr;
    std::vector<std::string> events;
    int refreshes = 0;
};
