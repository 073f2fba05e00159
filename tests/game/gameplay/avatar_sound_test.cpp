// The avatar's cube column, poses, skins and trails, and the sound switch.
#include <set>

#include "tests/game/gameplay/gameplay_fixture.h"

namespace {

// Drives a spawned avatar by direct calls and reads the result back from the scene: active cubes,
// skins and trails, local heights, and the flags and triggers on the animator. Setup builds level
// 0 and keeps its avatar; tests that need a skin or an animator step one more frame first, so that
// the avatar's Start has run. The sound test sits on the plain gameplay fixture instead: it calls
// the effects directly and counts the recorded sounds, then checks silence again through a swiped
// move.
class AvatarTest : public GameplayFixture {
protected:
    void SetUp() override {
        // The base setup has to run first: it creates the runner and the services that BuildHome
        // works on.
        GameplayFixture::SetUp();
        BuildHome(0);
        avatar = Avatar();
        // A fatal failure here keeps the test body from running, so the tests can use the pointer
        // unchecked.
        ASSERT_TRUE(avatar);
    }
    int Shown() const {
        int n = 0;
        for (auto& c : avatar->cubes) n += c->activeSelf();
        return n;
    }
    float CubeHeight(int i) const {
        return avatar->cubes[static_cast<size_t>(i)]->transform()->localPosition().y;
    }
    float BodyHeight() const { return avatar->playerObj->transform()->localPosition().y; }
    Player* avatar = nullptr;
};

}  // namespace

// The fixture avatar has 6 cubes. Heights beyond them show all 6 (the top one stays
// until the height falls below 6); 0 shows none.
TEST_F(AvatarTest, ColumnHeightsFollowEveryOperation) {
    // Rows run in order on one avatar, each starting from the stack the row before left. AddStack
    // sets the height rather than adding to it: 4 followed by AddStack(0) gives 0. After SetStart
    // or AddStack the body is level with the top shown cube (3 cubes: cube 2); after PlaceStack it
    // stays level with the cube just hidden (3 to 2: still cube 2). Indexes stop at 5, so a stack
    // of 9 shows 6 cubes with the body at cube 5.
    struct Case {
        const char* op;
        int n;
        int shown, currentStack;
        int bodyOnCube;  // body height equals this cube's height; -1: at 0
    } cases[] = {
        {"SetStart", 3, 3, 3, 2},    {"PlaceStack", 0, 2, 2, 2}, {"PlaceStack", 0, 1, 1, 1},
        {"PlaceStack", 0, 0, 0, 0},  {"AddStack", 4, 4, 4, 3},   {"AddStack", 0, 0, 0, -1},
        {"PlaceStack", 0, 0, 0, -1}, {"AddStack", 9, 6, 9, 5},   {"PlaceStack", 0, 6, 8, 5},
        {"SetStart", 6, 6, 6, 5},    {"PlaceStack", 0, 5, 5, 5},
    };
    for (const auto& c : cases) {
        const std::string op = c.op;
        if (op == "SetStart")
            avatar->SetStart(c.n);
        else if (op == "AddStack")
            avatar->AddStack(c.n);
        else
            avatar->PlaceStack();
        SCOPED_TRACE(op + "(" + std::to_string(c.n) + ")");
        EXPECT_EQ(avatar->currentStack, c.currentStack);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_FLOAT_EQ(BodyHeight(), c.bodyOnCube < 0 ? 0.0f : CubeHeight(c.bodyOnCube));
    }
    // Heights accumulate by addition of 0.1, bottom first.
    float h = 0;
    // Compared exactly, so the expected value is summed in float the same way; i * 0.1f could
    // round differently.
    for (int i = 0; i < 6; ++i, h += 0.1f) EXPECT_EQ(CubeHeight(i), h);
    // Six rows call PlaceStack, and the one on an empty column counts too: the stack stays at 0
    // but the sound is still asked for.
    EXPECT_EQ(Sounds("Place"), 6);
}

TEST_F(AvatarTest, PosesFollowTheTable) {
    Step();  // the avatar's Start: skin and animator chosen
    ASSERT_TRUE(avatar->animator);
    auto* a = avatar->animator.Get();
    auto pose = [a] { return std::tuple{a->GetBool("Dash"), a->GetBool("Idle1"), a->GetBool("Idle2")}; };

    avatar->OnAnimMove({0, 90, 0});
    EXPECT_EQ(pose(), std::tuple(true, false, false));
    EXPECT_TRUE(avatar->curDir == (sw::Vec3{0, 90, 0}));
    EXPECT_NEAR(sw::Quat::Angle(avatar->charSkins[0]->transform()->rotation(), sw::Quat::Euler({0, 90, 0})),
                0, 0.01);

    // Sets gather the variants seen over 60 rounds. They are compared whole, so a variant that
    // never turns up fails just as an unexpected one does.
    std::set<std::tuple<bool, bool, bool>> idles;
    std::set<std::string> wins;
    for (int i = 0; i < 60; ++i) {
        avatar->OnAnimIdle();
        idles.insert(pose());
        avatar->OnAnimWin();
        // Whichever idle was showing before, a win leaves Idle1 set; only the trigger varies.
        EXPECT_EQ(pose(), std::tuple(false, true, false));
        wins.insert(a->lastTrigger);
    }
    EXPECT_EQ(idles, (std::set<std::tuple<bool, bool, bool>>{{false, true, false}, {false, false, true}}));
    EXPECT_EQ(wins, (std::set<std::string>{"Win1", "Win2", "Win3"}));

    avatar->OnAnimLose();
    EXPECT_EQ(pose(), std::tuple(false, true, false));
    EXPECT_EQ(a->lastTrigger, "Lose");
    // The facing still comes from the move at the top: idle, win and lose poses do not turn the
    // skin.
    EXPECT_NEAR(sw::Quat::Angle(avatar->charSkins[0]->transform()->rotation(), sw::Quat::Euler({0, 90, 0})),
                0, 0.01);
}

TEST_F(AvatarTest, EquippedSkinAndTrailAreShownAndUnknownIdsFallBackToTheDefault) {
    Step();
    struct Case {
        int skin, trail;
        int shownSkin, shownTrail;
    } cases[] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {7, 5, 0, 0}};  // the fixture avatar has 2 of each
    // No frame is stepped between equipping and checking, so the change has to be complete when
    // the setters return. In the last row skin 7 and trail 5 do not exist, and index 0 is shown
    // for both.
    for (const auto& c : cases) {
        PlayerData::BuySkin(c.skin);
        PlayerData::SetCurrentSkin(c.skin);
        PlayerData::BuyTrail(c.trail);
        PlayerData::SetCurrentTrail(c.trail);
        SCOPED_TRACE(c.skin);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(avatar->charSkins[static_cast<size_t>(i)]->activeSelf(), i == c.shownSkin);
            EXPECT_EQ(avatar->trails[static_cast<size_t>(i)]->activeSelf(), i == c.shownTrail);
        }
        // The id is that of the skin shown, not the one asked for: 0 after equipping 7.
        EXPECT_EQ(avatar->id, c.shownSkin);
        EXPECT_EQ(avatar->animator->gameObject(), avatar->charSkins[static_cast<size_t>(c.shownSkin)].Get());
        avatar->OnAnimMove({0, 180, 0});  // poses go to the shown skin's controller
        EXPECT_TRUE(avatar->animator->GetBool("Dash"));
    }
}

// Parameters set on one skin's controller must not come back when that skin is worn again.
TEST_F(AvatarTest, ReequippedSkinStartsFromItsDefaultState) {
    Step();
    sw::Animator* skin0 = avatar->animator.Get();
    ASSERT_TRUE(skin0);
    // Leaves both kinds of leftovers on skin 0: a trigger from the win, then the Dash flag from
    // the move.
    avatar->OnAnimWin();
    avatar->OnAnimMove({0, 90, 0});
    ASSERT_TRUE(skin0->GetBool("Dash"));
    PlayerData::BuySkin(1);
    PlayerData::SetCurrentSkin(1);
    ASSERT_NE(avatar->animator.Get(), skin0);
    EXPECT_TRUE(avatar->animator->bools.empty()) << "skin 1 starts at rest";
    // Skin 1 gets a pose of its own, so the way back to skin 0 also starts from a controller in
    // use.
    avatar->OnAnimMove({0, 180, 0});
    PlayerData::SetCurrentSkin(0);
    // The same controller as before, so the checks below read the very object that had Dash set.
    ASSERT_EQ(avatar->animator.Get(), skin0);
    for (const char* b : {"Dash", "Idle1", "Idle2"}) EXPECT_FALSE(skin0->GetBool(b)) << b;
    EXPECT_TRUE(skin0->triggers.empty());
    EXPECT_EQ(skin0->lastTrigger, "");
}

// Every effect is silent with the sound setting off; the theme only changes volume.
TEST_F(GameplayFixture, SoundSwitchSilencesEveryEffect) {
    BuildHome(0);
    using Op = void (SoundManager::*)();
    // Each effect with the sources it must play; a win plays two at once.
    const std::pair<Op, std::vector<const char*>> effects[] = {
        {&SoundManager::PlayButtonSound, {"Button"}}, {&SoundManager::PlaceSound, {"Place"}},
        {&SoundManager::LoseSound, {"Lose"}},         {&SoundManager::PlayWinSound, {"Clap", "Win"}},
        {&SoundManager::CoinSound, {"Coin"}},         {&SoundManager::UnlockSound, {"Unlock"}},
    };
    EXPECT_FLOAT_EQ(sound->themeSound->volume, SoundManager::kThemeVolume) << "PlayTheme at Start, sound on";
    for (bool on : {false, true}) {
        PlayerData::SetIsSound(on);
        on ? sound->PlayTheme() : sound->StopTheme();
        EXPECT_FLOAT_EQ(sound->themeSound->volume, on ? SoundManager::kThemeVolume : 0.0f);
        sound->PlayTheme();  // with sound off: no change
        EXPECT_FLOAT_EQ(sound->themeSound->volume, on ? SoundManager::kThemeVolume : 0.0f);
        for (const auto& [op, clips] : effects) {
            // Emptied before each call, so the counts below belong to this effect alone.
            happenings.clear();
            (sound.Get()->*op)();
            for (const char* clip : clips) EXPECT_EQ(Sounds(clip), on ? 1 : 0) << clip << " on=" << on;
            // The total catches a sound that is not in the list, which the counts by name would
            // miss.
            EXPECT_EQ(Named("sound").size(), on ? clips.size() : 0u);
        }
    }
    // Through the game: a move with sound off asks for nothing.
    PlayerData::SetIsSound(false);
    happenings.clear();
    Swipe(sw::SwipeDirection::Up);
    StepUntilMoveEnds();
    // The win is declared on arrival, so a finished level shows that the point where Clap and Win
    // would sound was passed.
    EXPECT_TRUE(gm->IsFinish());
    EXPECT_TRUE(Named("sound").empty());
}
