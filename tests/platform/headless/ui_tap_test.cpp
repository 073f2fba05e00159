// Script taps: widgets named by path or by authored reference chains, pressed
// through the hit-tester at their centre; what cannot be pressed says why.
#include "platform/headless/ui_tap.h"

#include "engine/resources/component_registry.h"
#include "tests/engine/ui/ui_fixture.h"

namespace sw::test {
namespace {

// Builds a small shop out of widgets and components, then names its parts in the strings given to
// headless::Tap. A string can be a chain of registered fields, a slash path through the object
// tree, or a point. Tap returns whether it pressed, a reason if not, and the rectangle and point
// it used; the click itself is read from the fixture's journal after a frame has run. The layout
// serves the failure cases too, with one button covered and one field that refers to no object.
class ItemCard : public Behaviour {
    SW_COMPONENT(ItemCard)
public:
    Handle<GameObject> buttonBuy;
};

class ShopList : public Behaviour {
    SW_COMPONENT(ShopList)
public:
    std::vector<Handle<ItemCard>> listItems;
    Handle<GameObject> buttonClose;
    int count = 0;
};

// Three cards with a buy button each, a close button, and a blocker over the last card.
class Taps : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The chains in the cases are spelled with the names given here. "count" is registered as
        // well, so that tapping it fails for not being a reference and not for being unknown.
        ComponentRegistry::Register<ItemCard>().Field("buttonBuy", &ItemCard::buttonBuy);
        ComponentRegistry::Register<ShopList>()
            .Field("listItems", &ShopList::listItems)
            .Field("buttonClose", &ShopList::buttonClose)
            .Field("count", &ShopList::count);
        auto* list = canvas->AddComponent<ShopList>();
        // Cards start at y 0, 300 and 600, and each button sits 800 across and 50 down in its
        // card. Buy1 therefore covers x 800 to 1000 and y 350 to 500, and its centre is the 900
        // 425 used as a point below.
        for (int i = 0; i < 3; ++i) {
            GameObject* card =
                Widget("Card" + std::to_string(i), canvas, 0, 300.0f * static_cast<float>(i), 1080, 250);
            auto* item = card->AddComponent<ItemCard>();
            item->buttonBuy = Widget("Buy" + std::to_string(i), card, 800, 50, 200, 150, true, true);
            list->listItems.push_back(item);
        }
        list->buttonClose = Widget("Close", canvas, 0, 1700, 300, 200, true, true);
        // Has the same rectangle as Card2 and is added after it, so it lies over Buy2 while the
        // other buttons stay free.
        Widget("Blocker", canvas, 0, 600, 1080, 250);
    }
};

struct TapCase {
    const char* arg;
    bool pressed;
    const char* journalOrReason;  // the click that fired, or the reason nothing was pressed
};

class TapCases : public Taps, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapCases, PressTheNamedWidgetOrSayWhyNot) {
    const TapCase& c = GetParam();
    Input::BeginFrame();
    const headless::TapOutcome out = headless::Tap(c.arg);
    // The journal is read only after this frame, which comes between the tap and its click.
    engine.Frame(1.0 / 60);
    EXPECT_EQ(out.pressed, c.pressed) << out.reason;
    if (c.pressed) {
        ASSERT_FALSE(Journal().empty());
        EXPECT_EQ(Journal().back(), c.journalOrReason);
    } else {
        // A refused tap must leave no click at all, on the named widget or on whatever covers it.
        EXPECT_TRUE(Journal().empty());
        EXPECT_NE(out.reason.find(c.journalOrReason), std::string::npos) << out.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Args, TapCases,
    ::testing::Values(TapCase{"ShopList.listItems[1].buttonBuy", true, "click:Buy1"},
                      TapCase{"ShopList.buttonClose", true, "click:Close"},
                      TapCase{"Canvas/Card0/Buy0", true, "click:Buy0"},
                      TapCase{"900 425", true, "click:Buy1"},  // reference units, y down
                      TapCase{"ShopList.listItems[2].buttonBuy", false, "covered by Canvas/Blocker"},
                      TapCase{"ShopList.listItems[3].buttonBuy", false,
                              "ShopList.listItems has 3 entries: [3] is out of range"},
                      TapCase{"ShopList.listItems.buttonBuy", false,
                              "ShopList.listItems is a list: give an index"},
                      TapCase{"ShopList.buttonClose[0]", false, "is not a list"},
                      TapCase{"ShopList.count", false, "ShopList.count is not an object reference"},
                      TapCase{"ShopList.listItems[0].price", false, "has no authored field \"price\""},
                      TapCase{"Canvas/Nowhere", false, "no object at path"}),
    [](const auto& info) {
        std::string n;
        // Test names may hold only letters, digits and underscores, so "900 425" becomes 900_425.
        // The cast is needed because isalnum is undefined for negative char values.
        for (char ch : std::string(info.param.arg))
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

TEST_F(Taps, OutcomeGivesTheScreenRectAndAHiddenWidgetIsNotPressed) {
    const headless::TapOutcome out = headless::Tap("ShopList.buttonClose");
    EXPECT_EQ(out.rect, (Rect{0, 1700, 300, 200}));
    // The middle of the rectangle above: 0 + 300 / 2 = 150 and 1700 + 200 / 2 = 1800.
    EXPECT_EQ(out.point, (Vec2{150, 1800}));
    Input::BeginFrame();
    canvas->transform()->Find("Close")->gameObject()->SetActive(false);
    const headless::TapOutcome hidden = headless::Tap("ShopList.buttonClose");
    EXPECT_FALSE(hidden.pressed);
    EXPECT_EQ(hidden.reason, "inactive: Canvas/Close");
}

}  // namespace
}  // namespace sw::test
