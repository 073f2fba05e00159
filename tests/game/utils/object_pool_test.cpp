// Pools: reuse before creation, counts, recycling (a recycled copy is as good as
// new), copies no pool owns, start-up pools authored on the manager.
#include "game/utils/object_pool.h"

#include <gtest/gtest.h>

#include "engine/core/routine.h"
#include "engine/tween/tween.h"
#include "tests/game/utils/utils_fixture.h"

using ObjectPoolExtensions::CountPooled;
using ObjectPoolExtensions::CountSpawned;
using ObjectPoolExtensions::CreatePool;
using ObjectPoolExtensions::Recycle;
using ObjectPoolExtensions::Spawn;

namespace {

// Counts its lifecycle calls; while enabled it may run a routine and a tween.
class PoolProbe : public sw::Behaviour {
    SW_COMPONENT(PoolProbe)
public:
    // These counts are not reset when a copy is reused, so a copy that comes back from the pool
    // still carries its earlier calls. That is how a test tells a reused object from a new one.
    int awakes = 0, enables = 0, disables = 0, routineSteps = 0;
    float value = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    // The routine asks for another frame each time it runs, so it ends only when something outside
    // stops it. The three tweens aim at this probe's value and at its transform's scale and
    // position, so work that survives a recycle shows up in at least one of them.
    void Busy() {
        sw::StartRoutine(this, [this]() {
            ++routineSteps;
            return sw::Wait::Frame();
        });
        sw::Tweens::Float(this, 0, 100, 1, [this](float v) { value = v; });
        sw::Tweens::Scale(transform(), 9.0f, 1);
        sw::Tweens::LocalMove(transform(), {5, 5, 5}, 1);
    }
};

class Pools : public UtilsFixture {
protected:
    // The probe type has to be registered before any Coin copy is built, because the tests read a
    // PoolProbe from the copies. The ASSERT stops a test early if the template did not load.
    void SetUp() override {
        UtilsFixture::SetUp();
        sw::ComponentRegistry::Register<PoolProbe>();
        coin = sw::Resources::Load<sw::Template>("Templates/Coin");
        ASSERT_TRUE(coin);
        board = engine.activeScene().CreateGameObject("Board")->transform();
    }
    // Callers use the result without a null check, so the Coin template must keep a PoolProbe on
    // its root and, for the recycling test, on its first child too.
    static PoolProbe* Probe(sw::GameObject* go) { return go->GetComponent<PoolProbe>(); }

    std::shared_ptr<sw::Template> coin;
    // The scene owns this object. A test that destroys the board must not use the pointer
    // afterwards.
    sw::Transform* board = nullptr;
};

TEST_F(Pools, SpawnReusesFreeCopiesBeforeMakingNewOnes) {
    ASSERT_TRUE(CreatePool(coin, 2));
    EXPECT_EQ(CountPooled(coin), 2);
    EXPECT_EQ(CountSpawned(coin), 0);

    // Two copies are waiting and three are asked for: the first two spawns empty the pool and the
    // third has to build one, so the counts go from 2 free and 0 spawned to 0 free and 3 spawned.
    sw::GameObject* a = Spawn(coin, board, {1, 0, 2}, {0, 90, 0});
    sw::GameObject* b = Spawn(coin, board);
    sw::GameObject* c = Spawn(coin, board);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(CountPooled(coin), 0);
    EXPECT_EQ(CountSpawned(coin), 3);
    EXPECT_EQ(a->transform()->parent(), board);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform()->localPosition(), (sw::Vec3{1, 0, 2}));
    EXPECT_NEAR(a->transform()->localEulerAngles().y, 90, 1e-3);
    // Copies made in advance first wake at their spawn, once.
    EXPECT_EQ(Probe(a)->awakes, 1);
    EXPECT_EQ(Probe(a)->enables, 1);
    EXPECT_EQ(Probe(a)->disables, 0);

    // A recycled copy is switched off and also taken out from under the board, so code that walks
    // the board's children no longer meets it. The counts move from 3 spawned to 2 spawned and 1
    // free.
    Recycle(b);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_NE(b->transform()->parent(), board);
    EXPECT_EQ(CountPooled(coin), 1);
    EXPECT_EQ(CountSpawned(coin), 2);
    // b is the only free copy, so it must be the one handed out. A null parent puts it at the top
    // of the active scene instead of leaving it wherever the pool kept it.
    EXPECT_EQ(Spawn(coin, nullptr, {3, 3, 3}), b);
    EXPECT_EQ(b->transform()->parent(), nullptr);
    EXPECT_EQ(b->scene(), &engine.activeScene());
    // Reuse repeats OnEnable but not Awake: 1 awake against 2 enables. A component that needs a
    // clean start at each use has to do that work in OnEnable.
    EXPECT_EQ(Probe(b)->awakes, 1);
    EXPECT_EQ(Probe(b)->enables, 2);
    EXPECT_EQ(CountSpawned(coin), 3);
}

TEST_F(Pools, RecycledCopyIsAsGoodAsNew) {
    sw::GameObject* a = Spawn(coin, board, {1, 1, 1});
    ASSERT_TRUE(a);
    PoolProbe* root = Probe(a);
    PoolProbe* child = Probe(a->transform()->GetChild(0)->gameObject());
    root->Busy();
    child->Busy();
    // Ten frames leave the tweens under way. The two ASSERTs prove that the work had begun,
    // without which the "nothing changed" checks below would pass for a copy that never did
    // anything.
    Frames(10);
    ASSERT_GT(root->routineSteps, 0);
    ASSERT_GT(root->value, 0);

    Recycle(a);
    // The readings are taken after Recycle, so whatever the recycle itself changes is already in
    // them, and only work that keeps running afterwards can make the later comparison fail.
    const int steps = root->routineSteps;
    const float value = root->value;
    const sw::Vec3 childPos = child->transform()->localPosition();
    Frames(120);  // past the end of every tween
    EXPECT_EQ(root->routineSteps, steps);
    EXPECT_EQ(root->value, value);
    EXPECT_EQ(child->transform()->localPosition(), childPos);
    EXPECT_EQ(root->disables, 1);

    // The same copy comes back and runs for another 120 frames, which shows that spawning does not
    // wake the old routine or tweens. A surviving move would drag the position from (4, 0, 4)
    // towards (5, 5, 5).
    ASSERT_EQ(Spawn(coin, board, {4, 0, 4}), a);
    Frames(120);
    EXPECT_EQ(root->routineSteps, steps);
    EXPECT_EQ(a->transform()->localPosition(), (sw::Vec3{4, 0, 4}));
    EXPECT_EQ(a->transform()->localScale(), (sw::Vec3{2, 2, 2}));  // the template's, not the tween's 9
    EXPECT_EQ(root->enables, 2);
    EXPECT_EQ(child->enables, 2);
}

TEST_F(Pools, CopyNoPoolOwnsIsDestroyedWithAWarning) {
    // Handles are used here because these objects die during the test: a handle turns false once
    // its object is gone, where a raw pointer could not be asked.
    sw::Handle<sw::GameObject> stray = engine.activeScene().CreateGameObject("Stray");
    sw::GameObject* a = Spawn(coin, board);
    // A child of a spawned copy is not itself a pooled copy.
    sw::Handle<sw::GameObject> shine = a->transform()->GetChild(0)->gameObject();
    Recycle(stray.Get());
    Recycle(shine.Get());
    EXPECT_EQ(Logged(sw::LogLevel::Warning, "'Stray' belongs to no pool"), 1);
    EXPECT_EQ(Logged(sw::LogLevel::Warning, "'Shine' belongs to no pool"), 1);
    Frames();
    EXPECT_FALSE(stray);
    EXPECT_FALSE(shine);
    // Losing its child does not take the parent copy out of the pool's books; it still counts as
    // spawned.
    EXPECT_EQ(CountSpawned(coin), 1);
}

TEST_F(Pools, SecondRecycleLeavesTheCopyFreeOnce) {
    sw::GameObject* a = Spawn(coin, board);
    Recycle(a);
    Recycle(a);
    // This differs from recycling an object that belongs to no pool: there is a warning again, but
    // the copy stays alive and keeps its single place among the free ones.
    EXPECT_EQ(Logged(sw::LogLevel::Warning, "already back in its pool"), 1);
    EXPECT_TRUE(a->IsAlive());
    EXPECT_EQ(CountPooled(coin), 1);
    // Listed twice, it would be handed out to two users at once.
    sw::GameObject* first = Spawn(coin, board);
    sw::GameObject* second = Spawn(coin, board);
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a);
}

TEST_F(Pools, CountsSkipCopiesDestroyedElsewhere) {
    ASSERT_TRUE(CreatePool(coin, 1));
    // The copy made in advance goes to a and the next spawn builds a second one. Destroying a
    // behind the pool's back must lower the spawned count from 2 to 1.
    sw::GameObject* a = Spawn(coin, board);
    Spawn(coin, board);
    sw::Destroy(a);
    Frames();
    EXPECT_EQ(CountSpawned(coin), 1);
    Recycle(Spawn(coin, board));
    // The copy recycled just above no longer hangs under the board, so only the one still spawned
    // dies with it, which leaves 0 spawned and 1 free. No frame is needed before counting, because
    // the destruction is immediate.
    sw::DestroyImmediate(board->gameObject());
    EXPECT_EQ(CountSpawned(coin), 0);
    EXPECT_EQ(CountPooled(coin), 1);
}

TEST_F(Pools, DestroyPooledKeepsSpawnedCopiesAndDestroyAllTakesEverything) {
    ASSERT_TRUE(CreatePool(coin, 3));
    sw::Handle<sw::GameObject> used = Spawn(coin, board);
    // One of the three copies is in use, so two are dropped. The free count is already 0 before a
    // frame has run, and the copy in use outlives the frame that follows.
    ObjectPoolExtensions::DestroyPooled(coin);
    EXPECT_EQ(CountPooled(coin), 0);
    EXPECT_EQ(CountSpawned(coin), 1);
    Frames();
    EXPECT_TRUE(used);

    ObjectPoolExtensions::DestroyAll(coin);
    Frames();
    EXPECT_FALSE(used);
    EXPECT_EQ(CountSpawned(coin), 0);
    Spawn(coin, board);  // a fresh pool on next use
    EXPECT_EQ(CountSpawned(coin), 1);
}

TEST_F(Pools, UnbuildableOrMissingTemplateSpawnsNothing) {
    // This template loads but cannot be built, so the failure appears only when the pool tries to
    // make a copy.
    auto broken = sw::Resources::Load<sw::Template>("Templates/Broken");
    ASSERT_TRUE(broken);
    EXPECT_FALSE(CreatePool(broken, 2));
    EXPECT_EQ(Spawn(broken, board), nullptr);
    EXPECT_EQ(Spawn(nullptr, board), nullptr);
    EXPECT_FALSE(CreatePool(nullptr, 1));
    EXPECT_EQ(CountPooled(broken), 0);
    // A failed build must not leave a half-made object under the parent it was given.
    EXPECT_EQ(board->childCount(), 0);
    EXPECT_GE(Logged(sw::LogLevel::Error, "[Pool]"), 3);
}

TEST_F(Pools, StartupPoolsAreFilledWhenTheManagerIsCreated) {
    auto pools = sw::Resources::Load<sw::Template>("Templates/Pools");
    ASSERT_TRUE(pools);
    sw::GameObject* manager = sw::Instantiate(pools);
    ASSERT_TRUE(manager);
    EXPECT_EQ(PoolManager::Existing(), manager->GetComponent<PoolManager>());
    // No frame has run since the manager was instantiated, so its three authored copies were made
    // during its creation. The spawn below then has to move one of them to the board.
    EXPECT_EQ(CountPooled(coin), 3);
    EXPECT_EQ(Spawn(coin, board)->transform()->root(), board);
}

// One malformed startupPools value, with the start of the field path that the load error should
// report, counted from inside the component.
struct BadPool {
    const char* json;
    const char* field;
};

TEST_F(Pools, MalformedStartupPoolNamesTheField) {
    const BadPool cases[] = {
        {R"([{"prefab": "Templates/Coin", "size": -1}])", "startupPools[0].size"},
        {R"([{"prefab": "Templates/Coin", "size": 1}, {"size": 2}])", "startupPools[1]"},
        {R"([{"prefab": "Templates/Nowhere", "size": 1}])", "startupPools[0].prefab"},
        {R"([{"prefab": "Templates/Coin", "count": 1}])", "startupPools[0]"},
        {R"([["Templates/Coin", 1]])", "startupPools[0]"},
    };
    for (const BadPool& c : cases) {
        SCOPED_TRACE(c.json);
        sw::Template t;
        t.path = "Templates/Inline";
        // The row's text becomes the value of startupPools, and the closing text ends the
        // component, the component list and the object. The first row should therefore fail at
        // components[0].startupPools[0].size.
        t.json = sw::Json::parse(
            std::string(R"({"name": "Pools", "components": [{"type": "PoolManager", "startupPools": )") +
            c.json + "}]}");
        sw::LoadError error;
        EXPECT_EQ(sw::Instantiate(t, nullptr, &error), nullptr);
        // rfind with position 0 can match only at the start, so this is a prefix test: a row that
        // expects startupPools[1] also accepts a longer path below that entry.
        EXPECT_EQ(error.field.rfind(std::string("components[0].") + c.field, 0), 0u) << error.ToString();
        // A refused template must not leave a manager registered, or the next row would start with
        // one already in place.
        EXPECT_EQ(PoolManager::Existing(), nullptr);
    }
}

}  // namespace
