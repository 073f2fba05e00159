// The shop catalogue: its holder, the shipped catalogue, and bad catalogues and sprites.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/resources/resources.h"
#include "engine/ui/sprite.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"
#include "game/progress/shop_hard_data.h"
#include "tests/game/progress/progress_fixture.h"

namespace {

using sw::LogLevel;
using Json = sw::Json;

class ShopCatalogueTest : public progresstest::ProgressTest {
protected:
    // The base set-up comes first because it creates the services and the engine that the rest
    // relies on. Tests start on the shipped assets and call UseRoot again when they need the
    // fixture files.
    void SetUp() override {
        ProgressTest::SetUp();
        RegisterProgressComponents();
        UseRoot(STACKWAY_ASSETS_DIR);
    }
    // The cache is cleared with each change of root, so an asset loaded under the old root cannot
    // answer for the same path under the new one.
    static void UseRoot(const std::string& root) {
        sw::Resources::SetRoot(root);
        sw::Resources::ClearCache();
    }
};

// With no holder in the scene, Instance makes an object for one and warns. The empty Info line is
// the log of the stored record, which is empty in a fresh store, so counting those lines counts
// the loads.
TEST_F(ShopCatalogueTest, HolderIsCreatedOnFirstUseLoadsTheRecordAndSurvives) {
    ResourcesData* holder = ResourcesData::Instance();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->gameObject()->Name(), "ResourcesData");
    EXPECT_EQ(Count(LogLevel::Warning, "[Singleton] Class ResourcesData not found! Create empty instance"),
              1);
    EXPECT_EQ(Count(LogLevel::Info, ""), 1);  // the record was loaded by the time Instance returned
    // Scene 1 is the empty "Home" scene the base fixture registers. Getting the same pointer back
    // shows that the holder outlives a scene change.
    engine->LoadSceneNow(1);
    EXPECT_EQ(ResourcesData::Instance(), holder);
    // A second holder is destroyed, and loads the same record again.
    engine->activeScene().CreateGameObject("Another")->AddComponent<ResourcesData>();
    EXPECT_EQ(ResourcesData::Instance(), holder);
    EXPECT_EQ(Count(LogLevel::Warning, "[MonoSingleton] Class ResourcesData is initialized multiple times"),
              1);
    EXPECT_EQ(Count(LogLevel::Info, ""), 2);
}

TEST_F(ShopCatalogueTest, CatalogueIsLoadedOnce) {
    ResourcesData* holder = ResourcesData::Instance();
    auto first = holder->ShopData();
    ASSERT_NE(first, nullptr);
    sw::Resources::ClearCache();  // a second load would now give another object
    EXPECT_EQ(holder->ShopData(), first);
    EXPECT_EQ(CountLevel(LogLevel::Error), 0);
}

// A failed load is not remembered: two calls make two attempts and log two errors. This root has
// the sprites but no ShopData.
TEST_F(ShopCatalogueTest, MissingCatalogueIsRetriedAndReportedEachTime) {
    UseRoot(STACKWAY_FIXTURES_DIR "/progress");
    ResourcesData* holder = ResourcesData::Instance();
    EXPECT_EQ(holder->ShopData(), nullptr);
    EXPECT_EQ(holder->ShopData(), nullptr);
    EXPECT_EQ(Count(LogLevel::Error, "Cannot load resources path: ShopData"), 2);
}

TEST_F(ShopCatalogueTest, ShippedCatalogueIsComplete) {
    auto shop = sw::Resources::Load<ShopHardData>("ShopData");
    ASSERT_NE(shop, nullptr) << (sw::Resources::LastError() ? sw::Resources::LastError()->ToString() : "");
    EXPECT_GE(shop->SkinCount(), 12);
    EXPECT_GE(shop->TrailCount(), 6);
    // Item 0 is skipped in the video check because players own it from the start; a free price
    // there would satisfy the check without any real video item. A price of 0 or less marks an
    // item paid for by watching a video.
    for (const auto* costs : {&shop->DataSkins.CostSkins, &shop->DataTrails.CostTrails}) {
        EXPECT_TRUE(std::any_of(costs->begin() + 1, costs->end(), [](int c) { return c <= 0; }))
            << "a video item";
        EXPECT_TRUE(std::any_of(costs->begin(), costs->end(), [](int c) { return c >= 1000; }))
            << "a goal worth saving for";
    }
    for (const auto* icons : {&shop->DataSkins.IconSkins, &shop->DataTrails.IconTrails})
        for (const auto& icon : *icons) {
            EXPECT_FALSE(icon->name.empty()) << icon->path;
            EXPECT_FALSE(icon->look.empty()) << icon->path;
        }
}

TEST_F(ShopCatalogueTest, BadCataloguesTable) {
    UseRoot(STACKWAY_FIXTURES_DIR "/progress");
    // A good trail list shared by the rows, so that a failure in a row built with withSkins comes
    // from its skin part.
    const Json trails = Json::parse(R"({"CostTrails":[0],"IconTrails":["Sprites/Icon"]})");
    auto withSkins = [&](const char* skins) {
        Json doc;
        doc["DataSkins"] = Json::parse(skins);
        doc["DataTrails"] = trails;
        return doc;
    };
    // An empty field means the catalogue must load with the given number of skins. Otherwise it
    // must be refused with the path of the offending member, list positions counted from 0.
    struct Case {
        const char* name;
        Json doc;
        int skins;          // on success
        const char* field;  // on failure
    };
    // The icons decide how many items there are. Five prices for four icons load as 4 skins, the
    // extra price being ignored, while an icon with no price is refused. The last row is written
    // out in full because withSkins would add the trails it has to lack.
    const std::vector<Case> cases = {
        {"more prices than icons",
         withSkins(
             R"({"CostSkins":[0,1,2,3,4],"IconSkins":["Sprites/Icon","Sprites/Icon","Sprites/Icon","Sprites/Icon"]})"),
         4, ""},
        {"fewer prices than icons",
         withSkins(R"({"CostSkins":[0],"IconSkins":["Sprites/Icon","Sprites/Icon"]})"), 0,
         "DataSkins.CostSkins"},
        {"an icon that does not load",
         withSkins(R"({"CostSkins":[0,5],"IconSkins":["Sprites/Icon","Sprites/Nothing"]})"), 0,
         "DataSkins.IconSkins[1]"},
        {"a price that is not an int", withSkins(R"({"CostSkins":[0,"500"],"IconSkins":["Sprites/Icon"]})"),
         0, "DataSkins.CostSkins[1]"},
        {"an unknown member", withSkins(R"({"CostSkins":[0],"IconSkins":["Sprites/Icon"],"Names":["A"]})"), 0,
         "DataSkins.Names"},
        {"a missing list", Json::parse(R"({"DataSkins":{"CostSkins":[0],"IconSkins":["Sprites/Icon"]}})"), 0,
         "DataTrails"},
    };
    for (const Case& c : cases) {
        sw::LoadError error;
        auto shop = ShopHardData::FromJson(c.doc, error);
        if (*c.field == '\0') {
            ASSERT_NE(shop, nullptr) << c.name << ": " << error.message;
            EXPECT_EQ(shop->SkinCount(), c.skins) << c.name;
        } else {
            EXPECT_EQ(shop, nullptr) << c.name;
            EXPECT_EQ(error.field, c.field) << c.name << ": " << error.message;
            EXPECT_FALSE(error.message.empty()) << c.name;
        }
    }
}

TEST_F(ShopCatalogueTest, SpriteDescriptionsTable) {
    UseRoot(STACKWAY_FIXTURES_DIR "/progress");
    // A sprite takes its look from a shape or from an image, and giving both is refused under
    // "image". A misspelt member such as "colour" is an error rather than being ignored, and
    // "#12345" fails for having five digits.
    struct Case {
        const char* json;
        const char* field;  // empty: loads
    };
    for (const Case& c :
         {Case{R"({"shape":"star","color":"#ff000080","accent":"#00FF00","glyph":"g","name":"N","look":"L"})",
               ""},
          Case{R"({"image":"Sprites/pic.png"})", ""}, Case{R"({"image":"Sprites/none.png"})", "image"},
          Case{R"({"shape":"circle","image":"Sprites/pic.png"})", "image"},
          Case{R"({"name":"no look at all"})", "shape"}, Case{R"({"shape":"blob"})", "shape"},
          Case{R"({"shape":"circle","color":"#12345"})", "color"},
          Case{R"({"shape":"circle","colour":"#123456"})", "colour"}, Case{R"({"shape":4})", "shape"}}) {
        // A new error for each row, so that the empty field expected of a good sprite is not one
        // left over from the row before.
        sw::LoadError error;
        auto sprite = sw::Sprite::FromJson(Json::parse(c.json), error);
        EXPECT_EQ(sprite != nullptr, *c.field == '\0') << c.json << ": " << error.message;
        EXPECT_EQ(error.field, c.field) << c.json;
    }
    sw::LoadError error;
    auto star = sw::Sprite::FromJson(
        Json::parse(R"({"shape":"star","color":"#ff000080","accent":"#00FF00"})"), error);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->shape, sw::Sprite::Shape::Star);
    // The last two hex digits are the alpha: 80 is 128, so 128 / 255. The accent has six digits
    // and gets an alpha of 1.
    EXPECT_EQ(star->color, (sw::Color{1, 0, 0, 128 / 255.0f}));
    EXPECT_EQ(star->accent, (sw::Color{0, 1, 0, 1}));
}

TEST_F(ShopCatalogueTest, SpriteImagesStayUnderTheAssetRoot) {
    // With the root set to the Sprites folder itself, "../Sprites/pic.png" climbs out and comes
    // back to a real file inside it. It is still refused, so the rule looks at the path as written
    // and not only at where it ends.
    UseRoot(STACKWAY_FIXTURES_DIR "/progress/Sprites");
    // The first one names a file that exists; the answers must not tell them apart.
    std::vector<std::string> messages;
    for (const char* image :
         {"../Sprites/pic.png", "../Sprites/none.png", STACKWAY_FIXTURES_DIR "/progress/Sprites/pic.png"}) {
        sw::LoadError error;
        EXPECT_EQ(sw::Sprite::FromJson(Json{{"image", image}}, error), nullptr) << image;
        EXPECT_EQ(error.field, "image") << image;
        messages.push_back(error.message);
    }
    // Equal messages mean that the answer does not show whether the file exists, and that the
    // message cannot quote the path asked for.
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_NE(messages[0].find("leaves the asset root"), std::string::npos) << messages[0];
}

}  // namespace
