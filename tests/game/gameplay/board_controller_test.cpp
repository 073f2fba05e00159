// The board controller on the headless clock: spawns, a won and a lost level,
// the travel tween, and the template drawn from level 75 on.
#include <limits>
#include <set>

#include "engine/tween/tween.h"
#include "game/gameplay/gameplay_observer.h"
#include "tests/game/gameplay/gameplay_fixture.h"

namespace {
constexpr int kFramesPerSecond = 60;
float Height(TileBoard* t) {
    return t->transform()->position().y;
}
}  // namespace

// Level0: a column (0,0)..(0,3), avatar on (0,0) with 1 cube, a pick-up of 2 on (0,1).
TEST_F(GameplayFixture, SpawnRaisesOnlyTheStartingTileAndShowsTheStartingStack) {
    BuildHome(0);
    ASSERT_EQ(gm->listTiles.size(), 4u);
    ASSERT_EQ(Named("StartNewLevel").size(), 1u);
    EXPECT_EQ(Named("StartNewLevel")[0].value, 0);
    EXPECT_EQ(counter->text, "1");
    EXPECT_TRUE(counter->gameObject()->activeSelf());
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_EQ(gm->NumberCondition(), 3);
    ASSERT_TRUE(Avatar());
    EXPECT_EQ(Avatar()->currentStack, 1);
    EXPECT_EQ(gm->listTiles[1]->addStack, 2);
    EXPECT_TRUE(gm->listTiles[1]->squareAddObj);

    auto* start = gm->listTiles[0].Get();
    EXPECT_TRUE(start->isFill);
    EXPECT_EQ(start->GetComponent<sw::MeshRenderer>()->material, gm->mateFill);
    EXPECT_TRUE(gm->mateFill->color == (sw::Color{1, 0, 0, 1}) ||
                gm->mateFill->color == (sw::Color{0, 1, 0, 1}));
    for (size_t i = 1; i < gm->listTiles.size(); ++i) {
        EXPECT_FALSE(gm->listTiles[i]->isFill);
        EXPECT_NE(gm->listTiles[i]->GetComponent<sw::MeshRenderer>()->material, gm->mateFill);
    }
    // Rises from -0.1 to 0 over 0.1 s; the others wait below.
    struct Sample {
        int frames;  // after the spawn frame
        float low, high;
    } samples[] = {{0, -0.1f, -0.1f}, {3, -0.05f, -0.0001f}, {6, 0, 0}, {30, 0, 0}};
    int stepped = 0;
    for (const auto& s : samples) {
        Step(s.frames - stepped);
        stepped = s.frames;
        EXPECT_GE(Height(start), s.low - 1e-5f) << s.frames;
        EXPECT_LE(Height(start), s.high + 1e-5f) << s.frames;
        for (size_t i = 1; i < gm->listTiles.size(); ++i)
            EXPECT_FLOAT_EQ(Height(gm->listTiles[i].Get()), -0.1f);
    }
}

// The spawned level as the player sees it: its objects in order, and each tile's place and state.
std::string Layout(const GameManager& gm) {
    std::string out;
    const sw::Transform* level = gm.assetLevel ? gm.assetLevel->transform() : nullptr;
    if (!level) return "no level";
    for (const sw::Transform* child : level->children())
        out += (child->gameObject()->activeSelf() ? "" : "-") + child->gameObject()->Name() + " ";
    for (const auto& h : gm.listTiles) {
        const TileBoard* t = h.Get();
        if (!t) return out + "missing tile";
        const sw::Vec3 p = t->transform()->position();
        out += "(" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
               std::to_string(t->isFill) + " " + std::to_string(t->addStack) + ")";
    }
    return out;
}

// Half a second into a level the next one is built hidden, with its tiles; its
// spawn wakes that copy and lays it out as a fresh one is laid out.
TEST_F(GameplayFixture, TheNextLevelIsBuiltAheadAndItsSpawnWakesItAsAFreshCopyWould) {
    BuildHome(1);
    const std::string fresh = Layout(*gm);
    TearDown();
    SetUp();

    BuildHome(0);
    Step(40);
    auto hidden = [] {
        std::string out;
        for (const auto& go : sw::Engine::Current().activeScene().objects())
            if (go->IsAlive() && !go->transform()->parent() && !go->activeSelf()) out += go->Name() + " ";
        return out;
    };
    EXPECT_EQ(hidden(), "Level1 TilesAhead ");
    gm->SkipLevel();
    EXPECT_EQ(Layout(*gm), fresh);
    EXPECT_EQ(gm->assetLevel->gameObject()->Name(), "Level1");
    Step();
    EXPECT_EQ(hidden(), "");
    // A replay reads the same next level again and keeps the copy it has.
    Step(40);
    EXPECT_EQ(hidden(), "Level2 TilesAhead ");
    sw::Handle<sw::GameObject> next;
    for (const auto& go : sw::Engine::Current().activeScene().objects())
        if (go->IsAlive() && go->Name() == "Level2") next = go.get();
    gm->Replay();
    EXPECT_EQ(gm->assetLevel->gameObject()->Name(), "Level1");
    Step(40);
    EXPECT_EQ(hidden(), "Level2 TilesAhead ");
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->activeSelf());
}

// The spawn's frame has the build to draw: the search's first slice waits for
// the frame after, whether the spawn came inside a frame (at Start) or between two.
TEST_F(GameplayFixture, TheSearchStartsInTheFrameAfterTheSpawn) {
    GameManager::SetSearchSettings({});  // slices: one is enough for these small levels
    BuildHome(0);                        // the frame of Start, which spawns
    EXPECT_TRUE(gm->SearchPending()) << "spawned at Start";
    Step();
    EXPECT_FALSE(gm->SearchPending());
    EXPECT_TRUE(gm->SearchAnswer());

    gm->SkipLevel();
    Step();  // the frame that shows level 1
    EXPECT_TRUE(gm->SearchPending()) << "spawned between frames";
    Step();
    EXPECT_FALSE(gm->SearchPending());
    EXPECT_TRUE(gm->SearchAnswer());
}

// Level 74 is built ahead in pieces, its objects in one frame and its 88 tiles
// over the next few, never in a frame that runs a slice of the search; a spawn
// in the middle takes what is built, builds the rest, and lays out as a fresh one.
TEST_F(GameplayFixture, TheNextLevelIsBuiltInPiecesAndASpawnMidwayLaysOutAsAFreshOne) {
    GameManager::SetSearchSettings({});
    sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
    BuildHome(74);
    const std::string fresh = Layout(*gm);
    const size_t tiles = gm->listTiles.size();
    ASSERT_GT(tiles, 64u);
    TearDown();
    SetUp();

    sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
    BuildHome(73);
    auto built = [] {
        std::pair<bool, size_t> out{false, 0};  // the hidden copy, the tiles ahead
        for (const auto& go : sw::Engine::Current().activeScene().objects()) {
            if (!go->IsAlive() || go->transform()->parent() || go->activeSelf()) continue;
            if (go->Name() == "Level74") out.first = true;
            if (go->Name() == "TilesAhead") out.second = go->transform()->children().size();
        }
        return out;
    };
    int piecesWithTiles = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const bool searching = gm->SearchPending();
        const auto before = built();
        Step();
        const auto after = built();
        if (after == before) continue;
        EXPECT_FALSE(searching) << "built in a frame of the search, frame " << frame;
        EXPECT_FALSE(after.first != before.first && after.second != before.second)
            << "the copy and tiles in one frame, frame " << frame;
        if (after.second != before.second) ++piecesWithTiles;
        if (after.second > 0 && after.second < tiles) break;
    }
    const auto midway = built();
    ASSERT_TRUE(midway.first);
    ASSERT_GT(midway.second, 0u);
    ASSERT_LT(midway.second, tiles) << "the tiles were built in one frame";
    EXPECT_EQ(piecesWithTiles, 1);
    gm->SkipLevel();
    EXPECT_EQ(Layout(*gm), fresh);
    EXPECT_EQ(gm->assetLevel->gameObject()->Name(), "Level74");
    Step();
    EXPECT_EQ(built(), (std::pair<bool, size_t>{false, 0}));
}

TEST_F(GameplayFixture, WinIsDeclaredOnceOnArrivalAndPublishedOneRealSecondLater) {
    BuildHome(0);
    Swipe(sw::SwipeDirection::Up);
    const int64_t swipeFrame = runner->frames();
    ASSERT_EQ(Named("HasMove").size(), 1u);
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_EQ(gm->NumberCondition(), 0);
    EXPECT_FALSE(gm->IsFinish()) << "the win waits for the arrival";
    EXPECT_EQ(PlayerData::LevelUnlock(), 0);
    // Filled at the swipe: material and height (a zero-length tween, applied in the same frame).
    for (size_t i = 1; i < gm->listTiles.size(); ++i) {
        EXPECT_TRUE(gm->listTiles[i]->isFill);
        EXPECT_FLOAT_EQ(Height(gm->listTiles[i].Get()), 0);
    }
    EXPECT_FALSE(gm->listTiles[1]->squareAddObj->activeSelf());
    EXPECT_EQ(gm->listTiles[1]->addStack, 0);

    sw::GetTime().timeScale = 0.5f;  // the result delay counts real time, the travel scaled time
    StepUntilMoveEnds();
    const int64_t arrival = runner->frames();
    EXPECT_TRUE(gm->IsFinish());
    EXPECT_EQ(PlayerData::LevelUnlock(), 1);
    EXPECT_EQ(Sounds("Clap"), 1);
    EXPECT_EQ(Sounds("Win"), 1);
    EXPECT_EQ(Avatar()->particle->playCount, 1);
    EXPECT_GT(arrival - swipeFrame, 0.3 * kFramesPerSecond) << "three tiles at 5 units/s of real time";

    Swipe(sw::SwipeDirection::Down);  // ignored once the level is over
    Step(kFramesPerSecond + 10);
    EXPECT_EQ(Named("HasMove").size(), 1u);
    ASSERT_EQ(Named("ShowResult").size(), 1u);
    EXPECT_EQ(Named("ShowResult")[0].value, 1);
    EXPECT_EQ(Named("ShowResult")[0].frame - arrival, kFramesPerSecond);
    EXPECT_FALSE(counter->gameObject()->activeSelf());
    EXPECT_EQ(PlayerData::LevelUnlock(), 1);
}

// Level1: the same column without the pick-up: (0,1) takes the only cube, (0,2) loses.
TEST_F(GameplayFixture, LossTravelsTowardTheLosingTileAndPublishesFalseOneSecondLater) {
    BuildHome(1);
    Swipe(sw::SwipeDirection::Up);
    const int64_t swipeFrame = runner->frames();
    EXPECT_TRUE(gm->IsFinish());
    EXPECT_TRUE(gm->IsMove());
    EXPECT_EQ(gm->Stack(), -1);
    EXPECT_EQ(counter->text, "-1");
    EXPECT_TRUE(gm->CurrentPos() == (sw::Vec2{0, 1}));
    EXPECT_FALSE(gm->listTiles[2]->isFill);
    EXPECT_EQ(Sounds("Lose"), 1);
    EXPECT_EQ(Avatar()->animator->lastTrigger, "Lose");

    Step(kFramesPerSecond + 5);
    const sw::Vec3 p = Avatar()->transform()->position();
    EXPECT_NEAR(p.z, 2, 1e-4) << "the avatar slides onto the losing tile";
    EXPECT_NEAR(p.x, 0, 1e-4);
    ASSERT_EQ(Named("ShowResult").size(), 1u);
    EXPECT_EQ(Named("ShowResult")[0].value, 0);
    EXPECT_EQ(Named("ShowResult")[0].frame - swipeFrame, kFramesPerSecond);
    EXPECT_FALSE(counter->gameObject()->activeSelf());
    EXPECT_EQ(PlayerData::LevelUnlock(), 1) << "a loss does not advance";
}

// Level2: from (0,0) with 2 cubes, four tiles up with a pick-up of 3 on (0,3), then (1,4) to the right.
TEST_F(GameplayFixture, TravelIsOneOutCircTweenPerStepAndTheMoveEndsWithTheLast) {
    BuildHome(2);
    Step(10);
    const sw::Vec3 from = Avatar()->transform()->position();
    Swipe(sw::SwipeDirection::Up);
    EXPECT_EQ(sw::Tweens::ActiveCount(), 4) << "one travel per step, all started at the swipe";
    EXPECT_EQ(Avatar()->currentStack, 1);
    EXPECT_TRUE(Avatar()->animator->GetBool("Dash"));

    // Aimed at the tile as it stood at the swipe (-0.1, filled later in that frame) plus 0.1.
    const sw::Vec3 tile = gm->listTiles[4]->transform()->position();
    const sw::Vec3 to{tile.x, 0, tile.z};
    const float duration = (to - from).Magnitude() / GameManager::kTravelSpeed;
    ASSERT_NEAR(duration, 0.4f, 1e-5);
    int k = 0;
    while (gm->IsMove() && k < 60) {
        Step();
        ++k;
        const float t = std::min(1.0f, static_cast<float>(k) / kFramesPerSecond / duration);
        const sw::Vec3 expect = sw::Vec3::Lerp(from, to, sw::EvaluateEase(sw::Ease::OutCirc, t));
        EXPECT_NEAR(Avatar()->transform()->position().z, expect.z, 2e-3) << "frame " << k;
        // The shorter travels end first; the move lasts while the last one runs.
        EXPECT_EQ(gm->IsMove(), sw::Tweens::ActiveCount() > 0) << "frame " << k;
    }
    EXPECT_NEAR(k, duration * kFramesPerSecond, 1.01);
    EXPECT_NEAR(Avatar()->transform()->position().z, 4, 1e-5);
    EXPECT_FALSE(Avatar()->animator->GetBool("Dash"));
    EXPECT_TRUE(gm->CurrentPos() == (sw::Vec2{0, 4}));
    EXPECT_EQ(gm->NumberCondition(), 1);

    Swipe(sw::SwipeDirection::Right);
    StepUntilMoveEnds();
    EXPECT_TRUE(gm->IsFinish());
    EXPECT_EQ(Named("HasMove").size(), 2u);
}

// The watcher's move record: the stack after every step and every value the counter
// showed, as the rules give them (Level2 is the worked move: 1, 0, -1, 2, 1 on the counter).
TEST_F(GameplayFixture, MoveRecordsCarryTheStackAfterEveryStep) {
    using V = std::vector<int>;
    using Op = void (GameManager::*)();
    struct Case {
        const char* name;
        int level;
        std::vector<Op> moves;
        std::vector<std::tuple<int, V, V>> records;  // steps, stacks, counter
    } cases[] = {
        {"pick-up on the way, then filled tiles",
         2,
         {&GameManager::MoveUp, &GameManager::MoveDown, &GameManager::MoveLeft},
         {{4, {1, 0, 2, 1}, {1, 0, -1, 2, 1}}, {4, {1, 1, 1, 1}, {}}, {0, {}, {}}}},
        {"loss on the second step", 1, {&GameManager::MoveUp}, {{3, {0, -1}, {0, -1}}}},
    };
    std::vector<MoveRecord> seen;
    auto moved = BoardWatch().moved.Connect([&](const MoveRecord& m) { seen.push_back(m); });
    BuildHome(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller spawns the unlocked level at its Start.
        PlayerData::SetLevelUnlock(c.level);
        const auto colors = gm->colors;
        sw::DestroyImmediate(gm->gameObject());
        gm = sw::Engine::Current().activeScene().CreateGameObject("GameManager")->AddComponent<GameManager>();
        gm->tileTemplate = sw::Resources::Load<sw::Template>("Templates/Tile");
        gm->mateFill = sw::Resources::Load<sw::Material>("Materials/Fill");
        gm->moveTxt = counter;
        gm->tutMove = hint;
        gm->colors = colors;
        Step();
        seen.clear();
        for (Op op : c.moves) {
            (gm.Get()->*op)();
            Step(60);  // the travels end (a loss leaves the move open)
        }
        ASSERT_EQ(seen.size(), c.records.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].steps, std::get<0>(c.records[i])) << "move " << i;
            EXPECT_EQ(seen[i].stacks, std::get<1>(c.records[i])) << "move " << i;
            EXPECT_EQ(seen[i].counter, std::get<2>(c.records[i])) << "move " << i;
        }
    }
    moved.Reset();
}

TEST_F(GameplayFixture, LevelsFrom75OnDrawTemplates5To73AndKeepTheirNumber) {
    std::vector<int> drawn;
    auto spawned = BoardWatch().spawned.Connect([&](int level, int number) {
        EXPECT_EQ(level, 80);
        drawn.push_back(number);
    });
    // A fresh controller spawns at its Start. The first few load the shipped
    // templates; the rest only draw (the fixture set has none of 5..73).
    auto respawn = [this] {
        sw::DestroyImmediate(gm->gameObject());
        gm = sw::Engine::Current().activeScene().CreateGameObject("GameManager")->AddComponent<GameManager>();
        gm->tileTemplate = sw::Resources::Load<sw::Template>("Templates/Tile");
        Step();
    };
    sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
    BuildHome(80);
    for (int i = 0; i < 3; ++i) respawn();
    ASSERT_EQ(Named("StartNewLevel").size(), 4u);
    for (auto& h : Named("StartNewLevel")) EXPECT_EQ(h.value, 80);
    EXPECT_GT(gm->listTiles.size(), 0u);

    sw::Resources::SetRoot(STACKWAY_FIXTURES_DIR "/gameplay");
    for (int i = 0; i < 1500; ++i) respawn();
    spawned.Reset();
    ASSERT_EQ(drawn.size(), 1504u);
    std::set<int> distinct(drawn.begin(), drawn.end());
    EXPECT_EQ(*distinct.begin(), 5);
    EXPECT_EQ(*distinct.rbegin(), 73);
    EXPECT_EQ(distinct.size(), 69u);
}

TEST_F(GameplayFixture, MissingTemplateLogsThePathAndIgnoresSwipes) {
    std::vector<std::string> errors;
    auto sink = sw::Log::onLine().Connect([&](sw::LogLevel l, const std::string& m) {
        if (l == sw::LogLevel::Error) errors.push_back(m);
    });
    BuildHome(9);  // the fixture set has no Level9
    sink.Reset();
    bool named = false;
    for (auto& e : errors) named = named || e.find("Levels/Level9") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(Named("StartNewLevel").empty());
    Swipe(sw::SwipeDirection::Up);
    EXPECT_TRUE(Named("HasMove").empty());
}

// The counter comes from the preference file, which may hold any int: a win
// there must not overflow it.
TEST_F(GameplayFixture, WinAtTheLargestLevelNumberKeepsTheCounterThere) {
    BuildHome(0);
    PlayerData::SetLevelUnlock(std::numeric_limits<int>::max());
    Swipe(sw::SwipeDirection::Up);
    StepUntilMoveEnds();
    EXPECT_TRUE(gm->IsFinish());
    EXPECT_EQ(PlayerData::LevelUnlock(), std::numeric_limits<int>::max());
}
