// The screens on their shipped templates: the coin counter's counts, the
// in-game panel's level label, shop and sound switch, the result panel's
// delays, payments and gift bar, the gift pick, the rate prompt and the
// notices; first with no ad ready, then with the simulated network filling
// every request.
#include <algorithm>
#include <functional>

#include "engine/core/application.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "game/ads/ads_manager.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/player.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"
#include "game/ui/save_notice.h"
#include "platform/headless/ui_tap.h"
#include "sdk/admediation/admediation.h"
#include "tests/game/progress/progress_fixture.h"
#include "tests/game/ui/ui_fixture.h"

namespace {

// Runs the real HUD on the shipped templates. Helpers turn seconds into frames, tap widgets by
// path and open panels over one another, so that a test reads as a player's session.
class ScreensTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Comes after the base SetUp, so templates are read from the shipped assets and not from
        // the small fixture folder of the panel stack tests.
        sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
        sw::Application::Reset();
        scene().CreateGameObject("ResourcesData")->AddComponent<ResourcesData>();
        auto* go = scene().CreateGameObject("SoundManager");
        // There is no scene file to wire the sound manager, so its three sources are made here as
        // its children and assigned by hand.
        sound = go->AddComponent<SoundManager>();
        sound->themeSound =
            scene().CreateGameObject("Theme", go->transform())->AddComponent<sw::AudioSource>();
        sound->buttonSound =
            scene().CreateGameObject("Button", go->transform())->AddComponent<sw::AudioSource>();
        sound->coinSound = scene().CreateGameObject("Coin", go->transform())->AddComponent<sw::AudioSource>();
        hud = HUDSystem::Instance();
        Step();
    }
    // The runner goes at 60 frames a second, so 1.1 s is 66 frames. Adding 0.5 rounds to the
    // nearest frame; a bare cast would lose one whenever the product lands just below a whole
    // number.
    void Seconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }
    // A tap through the hit-tester in the next frame; false when nothing was pressed.
    bool Tap(const std::string& what) {
        bool pressed = false;
        // One hook serves every tap on a runner. Without the flag each call would add another
        // hook.
        if (!tapHook) {
            runner->AddBeforeFrame([this](double) {
                if (tap) tap();
                tap = nullptr;
            });
            tapHook = true;
        }
        // The lambda refers to the local `pressed` and to the argument `what`. Both are still
        // alive when it runs, since the hook calls and clears it within the Step below, before
        // this function returns.
        tap = [&] { pressed = sw::headless::Tap(what).pressed; };
        Step();
        return pressed;
    }
    void Restart() {
        // The new runner starts without the hook, so the next Tap has to add it again. With the
        // flag left set, no tap would reach the screen after a restart.
        tapHook = false;
        UiFixture::Restart();
    }
    // A coin label made inactive, so its first enabling sees its text field.
    std::pair<sw::Text*, CurencyInfo*> CoinLabel() {
        auto* go = scene().CreateGameObject("Coins");
        go->SetActive(false);
        auto* label = go->AddComponent<sw::Text>();
        auto* counter = go->AddComponent<CurencyInfo>();
        counter->valueText = label;
        go->SetActive(true);
        Step();
        return {label, counter};
    }
    std::function<void()> tap;
    bool tapHook = false;
    // Looks at the parents as well: a button that is switched on inside a hidden card does not
    // count as shown. An empty handle counts as hidden.
    static bool Shown(const sw::Handle<ButtonBase>& b) { return b && b->gameObject()->activeInHierarchy(); }
    static bool Shown(const sw::Handle<sw::GameObject>& g) { return g && g->activeInHierarchy(); }
    template <class P>
    P* Open() {
        // KeepCurrent leaves the panels already open active underneath, so a test can stack
        // several. The Step after it gives the new panel a frame before the test touches it.
        auto* p = hud->Show<P>({}, HUDSystem::ShowType::KeepCurrent);
        EXPECT_NE(p, nullptr) << P::kTypeName;
        Step();
        return p;
    }
    // A win is stored before its result shows, as the board controller does.
    ResultPanel* Result(bool win) {
        // This moves the gift bar at once, but Coin() stays as it was: the reward is paid by the
        // button the player leaves through. A loss stores nothing.
        if (win) PlayerData::WinLevel(GameManager::kWinReward, GameManager::kGiftStep);
        auto* p = Open<ResultPanel>();
        p->InitResult(win);
        return p;
    }

    SoundManager* sound = nullptr;
    HUDSystem* hud = nullptr;
};

TEST_F(ScreensTest, CoinCounterCountsOverItsDurationOrSnapsForTinyTotals) {
    struct Case {
        // Frames are sixtieths of a second: 0.3 s is 18 and 0.1 s is 6. A gain of 50 takes the
        // long count, a gain of 5 the short one.
        int from, to;
        int countFrames;  // frames until the label settles; 0: it snaps at once
    } cases[] = {
        {100, 150, 18},  // 0.3 s
        {100, 105, 6},   // a gain of exactly 5: 0.1 s
        {300, 100, 6},   // every decrease: 0.1 s
        {5, 1, 0},       // totals of -1, 0 and 1 snap
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        Restart();
        PlayerData::SetCoin(c.from);
        auto [label, counter] = CoinLabel();
        // On its first enabling the label shows the total directly, without counting up to it.
        ASSERT_EQ(label->text, std::to_string(c.from));
        PlayerData::SetCoin(c.to);
        if (c.countFrames == 0) {
            // No frame passes between SetCoin and this check, so the label must have changed
            // within the call.
            EXPECT_EQ(label->text, std::to_string(c.to));
            continue;
        }
        EXPECT_EQ(label->text, std::to_string(c.from));  // the first frame shows the start
        int frames = 0, last = c.from;
        // The limit of 100 frames ends the loop if the label never reaches its total; the frame
        // count checked below then fails.
        while (label->text != std::to_string(c.to) && frames < 100) {
            Step();
            ++frames;
            const int now = std::stoi(label->text);
            // Equal neighbours are allowed. From 100 to 105 there are five coins to spread over
            // six frames, so at least one frame must repeat a number.
            EXPECT_TRUE(c.to > c.from ? now >= last : now <= last) << "not monotone at frame " << frames;
            last = now;
        }
        EXPECT_EQ(frames, c.countFrames);
        EXPECT_EQ(counter->lastValue, c.to);
    }
}

TEST_F(ScreensTest, HiddenCoinCounterIgnoresChangesAndShowsTheTotalWhenShownAgain) {
    PlayerData::SetCoin(10);
    auto* label = CoinLabel().first;
    label->gameObject()->SetActive(false);
    PlayerData::SetCoin(500);
    // Longer than the longest count of 18 frames, so a count running behind the hidden label would
    // have finished by now.
    Step(30);
    EXPECT_EQ(label->text, "10");
    label->gameObject()->SetActive(true);
    // No Step comes before this check: enabling writes the current total itself, with no count
    // from 10 to 500.
    EXPECT_EQ(label->text, "500");
}

TEST_F(ScreensTest, InGamePanelLabelShopAndSoundSwitch) {
    auto* panel = Open<IngamePanel>();
    panel->StartNewLevel(1);
    EXPECT_EQ(panel->levelTxt->text, "Level 1");
    EXPECT_TRUE(Shown(panel->buttonShop));
    // The first move of a level hides the shop button, and starting the next level brings it back.
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::HasMove{});
    EXPECT_FALSE(Shown(panel->buttonShop));
    panel->StartNewLevel(2);
    EXPECT_TRUE(Shown(panel->buttonShop));
    EXPECT_EQ(panel->levelTxt->text, "Level 2");

    struct Case {
        const char* press;
        bool soundAfter;
        float themeVolume;
    } cases[] = {
        {"IngamePanel.buttonSoundOn", false, 0.0f},
        {"IngamePanel.buttonSoundOff", true, SoundManager::kThemeVolume},
    };
    // The cases depend on their order and share one panel. Pressing the sound-on button switches
    // sound off and reveals the sound-off button, which the second case then presses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        ASSERT_TRUE(Tap(c.press));
        EXPECT_EQ(PlayerData::IsSound(), c.soundAfter);
        EXPECT_EQ(Shown(panel->buttonSoundOn), c.soundAfter);
        EXPECT_EQ(Shown(panel->buttonSoundOff), !c.soundAfter);
        EXPECT_FLOAT_EQ(sound->themeSound->volume, c.themeVolume);
    }
    // Enabled while sound is off: only the sound-off button.
    PlayerData::SetIsSound(false);
    // The stored setting was changed behind the open panel's back. Hiding and opening it again
    // makes it read the setting anew when it is enabled.
    panel->Hide();
    Open<IngamePanel>();
    EXPECT_FALSE(Shown(panel->buttonSoundOn));
    EXPECT_TRUE(Shown(panel->buttonSoundOff));
}

TEST_F(ScreensTest, ResultButtonsAppearOnTheirDelays) {
    struct Case {
        bool win;
        const char* first;  // shown at once
        const char* later;  // shown 1 s later
    } cases[] = {{true, "X5", "Next X5"}, {false, "Skip", "Replay Skip"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.win ? "win" : "loss");
        Restart();
        auto* p = Result(c.win);
        // Names come out in the fixed order Next, X5, Replay, Skip, whichever appeared first. That
        // is why the later strings read "Next X5" and "Replay Skip".
        auto shown = [&] {
            std::string out;
            for (auto [name, b] : {std::pair{"Next", p->buttonNext},
                                   {"X5", p->buttonX5},
                                   {"Replay", p->buttonReplay},
                                   {"Skip", p->buttonSkipLv}})
                if (Shown(b)) out += std::string(out.empty() ? "" : " ") + name;
            return out;
        };
        EXPECT_EQ(shown(), c.first);
        EXPECT_EQ(Shown(p->winContent), c.win);
        EXPECT_EQ(Shown(p->loseContent), !c.win);
        // Together with the 0.1 s below this brackets the delay: after 57 frames the second button
        // is still missing, after 63 it is there.
        Seconds(0.95);
        EXPECT_EQ(shown(), c.first);
        Seconds(0.1);
        EXPECT_EQ(shown(), c.later);
    }
}

TEST_F(ScreensTest, GiftBarMovesByAFifthAndOpensTheGiftWhenFull) {
    struct Case {
        float before, after;
        bool gift;
    } cases[] = {{0.8f, 1.0f, true}, {0.6f, 0.8f, false}, {0.0f, 0.2f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Restart();
        PlayerData::SetPercentGift(c.before);
        auto* p = Result(true);
        EXPECT_FLOAT_EQ(PlayerData::PercentGift(), c.after);  // stored at once
        EXPECT_EQ(p->rewardText->text, "50");
        // Half way through the bar's move: from 0.8 to 1.0 the slider should stand near 0.9. The
        // gift must not open yet, even when the stored value is already full.
        Seconds(0.25);
        EXPECT_NEAR(p->sliderGift->value, (c.before + c.after) / 2, 0.02f);
        EXPECT_EQ(Stack(*hud), "ResultPanel");
        // Now 0.55 s in all, past the end of the move, so the gift panel may follow if the bar is
        // full.
        Seconds(0.3);
        EXPECT_FLOAT_EQ(p->sliderGift->value, c.after);
        EXPECT_EQ(Stack(*hud), c.gift ? "ResultPanel GiftPanel" : "ResultPanel");
    }
    // Five wins from an empty bar fill it exactly.
    Restart();
    PlayerData::SetPercentGift(0);
    for (int i = 0; i < 5; ++i) Result(true);
    // An exact comparison on purpose: the gift opens on a full bar, so five float steps of a fifth
    // must not stop a hair below 1.0.
    EXPECT_EQ(PlayerData::PercentGift(), 1.0f);
    // A loss leaves the bar alone.
    Restart();
    PlayerData::SetPercentGift(0.4f);
    Result(false);
    EXPECT_FLOAT_EQ(PlayerData::PercentGift(), 0.4f);
}

TEST_F(ScreensTest, NextPaysFiftyOnceThenLeavesAndEveryOtherWayOutIsClosed) {
    // Declared outside the block because the panel is still checked after the coin log has gone
    // out of scope.
    ResultPanel* p = nullptr;
    {
        progresstest::CoinChangeLog coins;
        p = Result(true);
        // The Next button appears after one second, so a tap before that would find nothing to
        // press.
        Seconds(1.1);
        ASSERT_TRUE(Tap("ResultPanel.buttonNext"));
        EXPECT_TRUE(Tap("ResultPanel.buttonNext"));  // still on screen, but fires once
        EXPECT_TRUE(Tap("ResultPanel.buttonX5"));    // the other way out is closed now
        int flying = 0;
        // Adds one for each active coin. A plain payment sends out kPlainCoins of them, while the
        // fivefold one sends the whole set.
        for (auto& coin : p->effectCoin) flying += coin->gameObject()->activeSelf();
        EXPECT_EQ(flying, ResultPanel::kPlainCoins);
        // Stored at the tap, so a quit cannot lose it; the counter hears of it as the coins land.
        EXPECT_EQ(PlayerData::Coin(), 50);
        // The two extra taps took a frame each, so this ends about 0.43 s after the paying tap,
        // and the next wait ends near 0.53 s. The change is published between the two.
        Seconds(0.4);
        EXPECT_TRUE(coins.published.empty());
        Seconds(0.1);
        EXPECT_EQ(coins.published, std::vector<int>{50});
    }
    EXPECT_TRUE(p->gameObject()->activeSelf());
    Seconds(1.0);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    // Leaves time for a late second payment from the extra taps to show up; the total must still
    // be 50.
    Seconds(2);
    EXPECT_EQ(PlayerData::Coin(), 50);
    // Shown again: every coin hidden at the origin, the buttons answer again.
    Result(true);
    for (auto& coin : p->effectCoin) {
        EXPECT_FALSE(coin->gameObject()->activeSelf());
        EXPECT_EQ(coin->gameObject()->transform()->localPosition(), (sw::Vec3{0, 0, 0}));
    }
    Seconds(1.1);
    ASSERT_TRUE(Tap("ResultPanel.buttonNext"));
    Seconds(0.6);
    // 50 from the first win and 50 from this one: the panel's guard against paying twice was
    // lifted when it was shown again.
    EXPECT_EQ(PlayerData::Coin(), 100);
}

TEST_F(ScreensTest, ReplayHidesTheResultAtOnceAndVideosNeedAReadyAd) {
    auto* p = Result(false);
    // Tap reports that the button was hit, not that it did something. Without a video the press
    // leaves the panel open.
    EXPECT_TRUE(Tap("ResultPanel.buttonSkipLv"));  // no video ready: nothing happens
    EXPECT_TRUE(p->gameObject()->activeSelf());
    Seconds(1.1);
    ASSERT_TRUE(Tap("ResultPanel.buttonReplay"));
    EXPECT_FALSE(p->gameObject()->activeSelf());
    // The same panel object is used again, this time for a win.
    p = Result(true);
    EXPECT_TRUE(Tap("ResultPanel.buttonX5"));
    Seconds(2);
    EXPECT_TRUE(p->gameObject()->activeSelf());
    // The win's 50 is not in the total yet, because no button has paid it out.
    EXPECT_EQ(PlayerData::Coin(), 0);
}

TEST_F(ScreensTest, GiftPickTriesOneSkinAndOneTrail) {
    auto shop = ResourcesData::Instance()->ShopData();
    ASSERT_TRUE(shop);
    const int skins = shop->SkinCount(), trails = shop->TrailCount();
    // The draws the panel will make with seed 11: one skin, then one trail.
    sw::Random::InitState(11);
    const int skin = sw::Random::Range(GiftPanel::kFirstGiftSkin, skins);
    const int trail = sw::Random::Range(GiftPanel::kFirstGiftTrail, trails);
    // The expected names are copied into strings here, before the first Restart in the loop
    // replaces the scene that the shop data was fetched from.
    struct Case {
        const char* owned;
        bool ownSkin, ownTrail, ownAll;
        GiftPanel::GiftType type;
        int value;
        std::string name;  // what the reveal says
    } cases[] = {
        {"nothing", false, false, false, GiftPanel::GiftType::Char, skin,
         shop->DataSkins.IconSkins[skin]->name + " skin"},
        {"the drawn skin", true, false, false, GiftPanel::GiftType::Trail, trail,
         shop->DataTrails.IconTrails[trail]->name + " trail"},
        {"the drawn skin and trail", true, true, false, GiftPanel::GiftType::Money, 1000, "1000 coins"},
        {"everything", true, true, true, GiftPanel::GiftType::Money, 1000, "1000 coins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owned);
        Restart();
        if (c.ownSkin) PlayerData::BuySkin(skin);
        if (c.ownTrail) PlayerData::BuyTrail(trail);
        // Runs to the longer of the two lists and wraps the shorter one. With 12 skins and 6
        // trails, step 7 buys skin 7 and trail 1 again, so repeated purchases must do no harm.
        for (int i = 0; c.ownAll && i < std::max(skins, trails); ++i) {
            PlayerData::BuySkin(i % skins);
            PlayerData::BuyTrail(i % trails);
        }
        // Seeded again just before opening, so that nothing drawn during the restart shifts the
        // panel's two draws.
        sw::Random::InitState(11);
        auto* g = Open<GiftPanel>();
        // Each kind is drawn once. If the drawn skin is owned the trail is tried, and if that is
        // owned too the gift is money, even while other skins and trails are still free.
        EXPECT_EQ(g->giftType, c.type);
        EXPECT_EQ(g->value, c.value);
        ASSERT_TRUE(g->giftName);
        EXPECT_FALSE(Shown(g->giftName->gameObject()));  // the box is still shut
        Seconds(1.4);
        EXPECT_TRUE(Shown(g->giftName->gameObject()));
        EXPECT_EQ(g->giftName->text, c.name);
    }
}

// The reveal shows the avatar's own model of the gift, one copy per showing.
TEST_F(ScreensTest, TheRevealShowsTheAvatarsOwnModelOfTheGift) {
    sw::Random::InitState(11);
    // The upper limits have to match the shop's own counts of skins and trails, or these draws
    // would no longer agree with the panel's.
    const int skin = sw::Random::Range(GiftPanel::kFirstGiftSkin, 12);
    const int trail = sw::Random::Range(GiftPanel::kFirstGiftTrail, 6);
    for (bool ownSkin : {false, true}) {
        SCOPED_TRACE(ownSkin ? "a trail" : "a skin");
        Restart();
        // The restart has emptied the scene, so the avatar is put there again before the panel
        // opens and looks for its models.
        auto* avatar =
            sw::Instantiate(sw::Resources::Load<sw::Template>("Templates/Player"))->GetComponent<Player>();
        ASSERT_TRUE(avatar);
        if (ownSkin) PlayerData::BuySkin(skin);
        // The second showing is the one that matters: a model left over from the first would make
        // two children under "Model".
        for (int showing = 0; showing < 2; ++showing) {
            // Seeded for each showing, so both draw the same gift; nothing was claimed in between,
            // so it is still on offer.
            sw::Random::InitState(11);
            auto* g = Open<GiftPanel>();
            Seconds(1.4);
            sw::Image* content = ownSkin ? g->contentTrail.Get() : g->contentChar.Get();
            const auto& models = ownSkin ? avatar->trails : avatar->charSkins;
            ASSERT_TRUE(content && Shown(sw::Handle<sw::GameObject>(content->gameObject())));
            sw::Transform* view = content->transform()->Find("Model");
            ASSERT_TRUE(view);
            ASSERT_EQ(view->children().size(), 1u);
            EXPECT_EQ(view->children()[0]->gameObject()->Name(),
                      models[static_cast<size_t>(ownSkin ? trail : skin)]->Name());
            // Closes the panel without taking the gift, so that the next Open shows it afresh.
            g->LoseIt();
            Step();
        }
    }
}

// Panels opened over one another: the gift over the result card, the can't-save
// notice over both. The notice stays in front, and the game is dimmed once.
TEST_F(ScreensTest, StackedPanelsDimOnceWithTheNoticeInFront) {
    // Writes the open panels in sibling order, which is back to front, with a plus where the dim
    // layer is visible. Inactive panels and those without a "Dim" child are left out.
    auto dims = [&] {
        std::string out;
        for (auto* child : hud->transform()->children()) {
            auto* panel = child->gameObject();
            auto* dim = panel->activeSelf() ? panel->transform()->Find("Dim") : nullptr;
            if (!dim) continue;
            const float a = dim->gameObject()->GetComponent<sw::Image>()->color.a;
            out += std::string(out.empty() ? "" : " ") + panel->Name() + (a > 0 ? "+" : "-");
        }
        return out;
    };
    Result(true);
    EXPECT_EQ(dims(), "ResultPanel+");
    // Moved to the end of the children, because the last sibling is drawn in front of the others.
    hud->Show<SaveFailedNotice>({}, HUDSystem::ShowType::KeepCurrent)->transform()->SetAsLastSibling();
    Step();
    EXPECT_EQ(dims(), "ResultPanel- SaveFailedNotice+");
    // The gift opens after the notice but must slip in behind it, so the dim stays with the notice
    // and is not laid on twice.
    hud->ShowGift();
    Step();
    EXPECT_EQ(dims(), "ResultPanel- GiftPanel- SaveFailedNotice+");
    ASSERT_TRUE(Tap("SaveFailedNotice.buttonOk"));
    Step();
    // With the notice closed, the dim passes to the frontmost panel left, the gift.
    EXPECT_EQ(dims(), "ResultPanel- GiftPanel+");
}

TEST_F(ScreensTest, GiftRevealsAfterTheShakeAndLoseItResetsTheBar) {
    PlayerData::SetPercentGift(1.0f);
    auto* g = Open<GiftPanel>();
    EXPECT_TRUE(Shown(g->giftBox));
    EXPECT_FALSE(Shown(g->buttonClaim));
    // The shake ends between this wait and the 0.1 s after it, so the box opens some 1.25 to 1.35
    // s after the panel.
    Seconds(1.25);
    EXPECT_FALSE(Shown(g->buttonClaim));
    Seconds(0.1);  // the shake is over
    EXPECT_FALSE(Shown(g->giftBox));
    EXPECT_TRUE(Shown(g->buttonClaim));
    EXPECT_FALSE(Shown(g->buttonLoseIt));
    ASSERT_TRUE(Tap("GiftPanel.buttonClaim"));  // no video ready
    EXPECT_TRUE(g->gameObject()->activeSelf());
    // The reveal came at most 0.1 s before the tap, so no more than about 0.72 s have passed since
    // it, and the button must still be missing.
    Seconds(0.6);
    EXPECT_FALSE(Shown(g->buttonLoseIt));  // never before 0.75 s after the reveal
    // At least 0.8 s since the reveal now, beyond the 0.75 s the button waits.
    Seconds(0.2);
    ASSERT_TRUE(Tap("GiftPanel.buttonLoseIt"));
    EXPECT_FALSE(g->gameObject()->activeSelf());
    EXPECT_EQ(PlayerData::PercentGift(), 0.0f);
    EXPECT_EQ(PlayerData::Coin(), 0);
}

TEST_F(ScreensTest, StarChoices) {
    struct Case {
        int star;
        bool high;
        double closeAfter;
    } cases[] = {{1, false, 1.5}, {3, false, 1.5}, {4, true, 0.75}, {5, true, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.star);
        Restart();
        auto* r = Open<RateUI>();
        // The stars have no button field of their own to name, so they are tapped by their full
        // path below the panel.
        ASSERT_TRUE(Tap(sw::UI::PathOf(r->gameObject()) + "/Card/Rate1/Stars/" + std::to_string(c.star)));
        EXPECT_EQ(r->starCount, c.star);
        EXPECT_EQ(Shown(r->rate1), c.high);
        EXPECT_EQ(Shown(r->rate2), !c.high);
        EXPECT_EQ(Shown(r->maybe), !c.high);
        // High ratings stay on the first card and fill its stars; low ones switch to the second
        // card, which has its own row.
        const auto& filled = c.high ? r->stars : r->starsFrame2;
        // Filled from the left: with 3 stars, indices 0, 1 and 2 are shown and 3 and 4 are not.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Shown(filled[static_cast<size_t>(i)]), i < c.star) << i;
        // The rating is recorded when the panel closes, not at the tap, so just before closing the
        // flag is still unset.
        Seconds(c.closeAfter - 0.05);
        EXPECT_TRUE(r->gameObject()->activeSelf());
        EXPECT_FALSE(PlayerData::HasRateUs());
        Seconds(0.1);
        EXPECT_FALSE(r->gameObject()->activeSelf());
        EXPECT_TRUE(PlayerData::HasRateUs());
        EXPECT_EQ(sw::Application::lastOpenedUrl(), c.high ? "market://details?id=com.stackway.game" : "");
    }
}

// A star is read by its object's name: only a whole number from 1 up rates.
TEST_F(ScreensTest, AStarRatesByItsNameReadAsAWholeNumberFromOne) {
    // A sign, trailing letters or a number too large for an int is refused. Leading zeros are
    // fine, so "007" gives 7, and "12" shows that no upper limit of five is applied.
    struct Case {
        const char* name;
        int rated;  // 0: refused
    } cases[] = {{"0", 0}, {"-2", 0}, {"2x", 0}, {"+3", 0}, {"99999999999", 0}, {"007", 7}, {"12", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto* r = Open<RateUI>();
        const std::string stars = sw::UI::PathOf(r->gameObject()) + "/Card/Rate1/Stars/";
        // Found under its old name before it is renamed; the tap below then uses the new one.
        sw::GameObject* star = sw::UI::FindByPath(stars + "1");
        ASSERT_TRUE(star);
        star->SetName(c.name);
        ASSERT_TRUE(Tap(stars + c.name));
        EXPECT_EQ(r->starCount, c.rated);
        const bool told = std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
            return e.find("is not named by its star count") != std::string::npos;
        });
        // A refusal must be reported, and an accepted name must not be.
        EXPECT_EQ(told, c.rated == 0);
    }
}

TEST_F(ScreensTest, MaybeLaterCountsAndTheThirdEndsThePrompt) {
    // No Restart here, since the count of refusals has to add up from one opening to the next. The
    // third sets the same flag as a real rating.
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        auto* r = Open<RateUI>();
        ASSERT_TRUE(Tap("RateUI.maybe"));
        EXPECT_FALSE(r->gameObject()->activeSelf());
        EXPECT_EQ(PlayerData::CountMaybeLater(), press);
        EXPECT_EQ(PlayerData::HasRateUs(), press == 3);
    }
}

TEST_F(ScreensTest, NoticesWithoutAVideo) {
    auto* gold = Open<EnoughGoldPopup>();
    // No video is ready, so the popup stays open and pays nothing; the player still has the OK
    // button to leave by.
    ASSERT_TRUE(Tap("EnoughGoldPopup.buttonWatch"));
    EXPECT_TRUE(gold->gameObject()->activeSelf());
    EXPECT_EQ(PlayerData::Coin(), 0);
    ASSERT_TRUE(Tap("EnoughGoldPopup.buttonOK"));
    EXPECT_FALSE(gold->gameObject()->activeSelf());
    auto* notReady = Open<AdNotReady>();
    ASSERT_TRUE(Tap("AdNotReady.buttonOk"));
    EXPECT_FALSE(notReady->gameObject()->activeSelf());
}

}  // namespace

namespace {

// A medium that refuses every write, as an unwritable data folder does.
class RefusingPrefs : public sw::MemoryPrefsBackend {
public:
    // Only the write is replaced. Reading still works from memory, so the game can go on with its
    // values while each save fails.
    bool Save(const std::map<std::string, sw::PrefValue>&, std::string& error) override {
        error = "test: refused";
        return false;
    }
};

TEST_F(ScreensTest, AFailedSaveIsToldOncePerRun) {
    // The record that the notice was shown is shared by the whole process, so it is cleared before
    // this test and again at its end for the tests that follow.
    SaveFailedNotice::Reset();
    SaveFailedNotice::Watch();
    sw::PreferenceStore::SetBackend(std::make_shared<RefusingPrefs>());
    int shown = 0;
    // Counts the times the notice is shown, rather than looking whether it is open, so a second
    // showing after it was closed would be noticed.
    auto watch = PanelSignal::Connect([&](const Panel& p, PanelSignal::Change c) {
        shown += c == PanelSignal::Change::Shown && p.TypeName() == std::string("SaveFailedNotice");
    });
    // Two writes fail before the next frame, yet one notice has to cover both.
    PlayerData::AddCoin(50);
    PlayerData::SetLevelUnlock(3);
    Step();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(PlayerData::Coin(), 50);  // the run goes on with the values in memory
    ASSERT_TRUE(Tap("SaveFailedNotice.buttonOk"));
    // Fails as well, after the notice was closed. The player has been told once, so the count
    // stays at 1.
    PlayerData::AddCoin(50);
    Step();
    EXPECT_EQ(shown, 1);
    SaveFailedNotice::Reset();
}

}  // namespace

namespace {

// The same screens with the simulated network filling every request at once; the
// viewer watches each video to its end.
class VideoScreensTest : public ScreensTest {
protected:
    void SetUp() override {
        // The base goes first because it makes the runner that the clock hook below is added to.
        ScreensTest::SetUp();
        std::string error;
        auto network = sw::admediation::ParseAdsSpec(
            "fill=1,latency=0.1,fail=0,video=1,inter=1,retry=0.1,pacing=0", error);
        ASSERT_TRUE(network) << error;
        // Configured before AdsManager is first asked for, so its first request already goes to
        // the simulated network.
        sw::admediation::AdMediation::Configure(
            *network, {sw::admediation::Delivery::Thread, sw::admediation::ClockKind::Virtual, 9, true});
        // Moves the network's virtual clock with the frames, so latency and video length pass in
        // game time and the waits in these tests do not depend on the machine's speed.
        runner->AddBeforeFrame([](double t) { sw::admediation::AdMediation::AdvanceTo(t); });
        AdsManager::Instance();
        Seconds(0.5);  // the first video loads
        ASSERT_TRUE(AdsManager::Instance()->HasRewardVideo());
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, with the network stopped before the base takes
        // down what it ran on.
        sw::admediation::AdMediation::Shutdown();
        ScreensTest::TearDown();
    }
};

TEST_F(VideoScreensTest, X5PaysTwoHundredFiftyAndNoFiftyWithEveryCoinFlying) {
    auto* p = Result(true);
    // No wait is needed, because X5 is there from the start while Next comes a second later.
    ASSERT_TRUE(Tap("ResultPanel.buttonX5"));
    Seconds(1.2);  // the video plays out; its reward arrives
    EXPECT_EQ(p->rewardText->text, "250");
    // More than a second has passed, so Next would be visible by now if the payment had not called
    // it off.
    EXPECT_FALSE(Shown(p->buttonNext));
    EXPECT_FALSE(Shown(p->buttonX5));
    int flying = 0;
    for (auto& coin : p->effectCoin) flying += coin->gameObject()->activeSelf();
    EXPECT_EQ(flying, static_cast<int>(p->effectCoin.size()));
    Seconds(2);
    // 250 is five times the win's 50 and takes its place; paying both would give 300.
    EXPECT_EQ(PlayerData::Coin(), 250);
    EXPECT_FALSE(p->gameObject()->activeSelf());
}

// Next tapped in the frame that asks for the video: the video is watched, so its 250 is paid, not 50.
TEST_F(VideoScreensTest, X5AndNextInOneFramePayTheVideo) {
    auto* p = Result(true);
    Seconds(1.1);
    ASSERT_TRUE(Tap("ResultPanel.buttonX5"));
    ASSERT_TRUE(Tap("ResultPanel.buttonNext"));
    Seconds(1.2);
    EXPECT_EQ(PlayerData::Coin(), 250);
    Seconds(2);
    // Checked again after two more seconds, in case the tap on Next adds its 50 late.
    EXPECT_EQ(PlayerData::Coin(), 250);
    EXPECT_FALSE(p->gameObject()->activeSelf());
}

TEST_F(VideoScreensTest, AClaimedGiftIsGrantedAndTheNoticePaysTwoHundred) {
    PlayerData::SetPercentGift(1.0f);
    auto* g = Open<GiftPanel>();
    ASSERT_EQ(g->giftType, GiftPanel::GiftType::Char);  // a fresh player owns no giftable skin
    // Past the shake, so the claim button is visible, but well before the button for losing the
    // gift would appear.
    Seconds(1.4);
    ASSERT_TRUE(Tap("GiftPanel.buttonClaim"));
    Seconds(1.2);
    // The claim both adds the skin and puts it on, and it empties the bar so the next gift has to
    // be earned again.
    EXPECT_TRUE(PlayerData::HasSkin(g->value));
    EXPECT_EQ(PlayerData::GetCurrentSkin(), g->value);
    EXPECT_EQ(PlayerData::PercentGift(), 0.0f);
    EXPECT_FALSE(Shown(g->buttonClaim));
    EXPECT_FALSE(Shown(g->buttonLoseIt));  // nor later, though the claim came before its 0.75 s
    Seconds(1);
    EXPECT_FALSE(g->gameObject()->activeSelf());

    auto* gold = Open<EnoughGoldPopup>();
    // The claim used up the loaded video, so the popup's button needs another one before it can do
    // anything.
    Seconds(0.5);  // the next video loads
    ASSERT_TRUE(Tap("EnoughGoldPopup.buttonWatch"));
    Seconds(1.2);
    EXPECT_EQ(PlayerData::Coin(), 200);
    EXPECT_FALSE(gold->gameObject()->activeSelf());
}

}  // namespace
