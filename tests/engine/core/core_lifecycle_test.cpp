// Lifecycle order, liveness after destruction, and survival across scene loads.
#include <gtest/gtest.h>

#include "engine/core/engine_internal.h"
#include "engine/core/log.h"
#include "tests/engine/core/recorder.h"

namespace sw::test {
namespace {

// Gives each test its own engine and journal. Recorders append their lifecycle calls to the
// journal as "<tag>.<call>", so one comparison of the whole list checks which calls ran and in
// what order.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { Log::SetStderr(false); }
    void TearDown() override { Log::SetStderr(true); }
    // Runs frames, writing "F<n>" to the journal before each.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Frame has yet to raise the count, hence the + 1: the mark before the first frame is
            // "F1", and hooks running in that frame read a frameCount of 1.
            journal.push_back("F" + std::to_string(engine.time().frameCount + 1));
            engine.Frame(1.0 / 60);
        }
    }
    Journal journal;  // outlives the engine, whose teardown still writes to it
    // Declared after the journal because members are destroyed in reverse order; swapping the two
    // would leave recorders writing to a dead vector.
    Engine engine;
};

// One scenario. Entries written during setup count towards expected as well, unless setup clears
// the journal, and frames may be 0 when setup does everything.
struct OrderCase {
    const char* name;
    std::function<void(Engine&, Journal&)> setup;
    int frames;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class LifecycleOrder : public Lifecycle, public ::testing::WithParamInterface<OrderCase> {};

// The comparison comes before the engine is torn down, so the closing OnDisable and OnDestroy
// calls are not part of what a case expects.
TEST_P(LifecycleOrder, CallsRunInDocumentedOrder) {
    GetParam().setup(engine, journal);
    Frames(GetParam().frames);
    EXPECT_EQ(journal, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LifecycleOrder,
    ::testing::Values(
        OrderCase{"ActiveObject",
                  [](Engine& e, Journal& j) {
                      // Awake and OnEnable run inside AddComponent and therefore precede "F1";
                      // Start waits for the first frame.
                      e.activeScene().CreateGameObject("A")->AddComponent<Recorder>(&j, "a");
                  },
                  2,
                  {"a.Awake", "a.OnEnable", "F1", "a.Start", "a.Update", "F2", "a.Update"}},
        OrderCase{"InactiveObjectAwakesOnFirstActivation",
                  [](Engine& e, Journal& j) {
                      auto* go = e.activeScene().CreateGameObject("A");
                      // Has to come before AddComponent, or Awake would run there. The "added"
                      // entry proves that nothing ran until the activation.
                      go->SetActive(false);
                      go->AddComponent<Recorder>(&j, "a");
                      j.push_back("added");
                      go->SetActive(true);
                  },
                  1,
                  {"added", "a.Awake", "a.OnEnable", "F1", "a.Start", "a.Update"}},
        OrderCase{"InactiveParentKeepsChildAsleep",
                  [](Engine& e, Journal& j) {
                      auto* parent = e.activeScene().CreateGameObject("P");
                      auto* child = e.activeScene().CreateGameObject("C", parent->transform());
                      parent->SetActive(false);
                      child->AddComponent<Recorder>(&j, "c");
                      child->SetActive(true);  // still inactive in the hierarchy
                      j.push_back("child on");
                      parent->SetActive(true);
                      // Off again before any frame: the child has used up its Awake, but the frame
                      // finds it inactive and calls neither Start nor Update.
                      parent->SetActive(false);
                  },
                  1,
                  {"child on", "c.Awake", "c.OnEnable", "c.OnDisable", "F1"}},
        OrderCase{"DisabledBehaviourAwakesButNeitherEnablesNorStarts",
                  [](Engine& e, Journal& j) {
                      auto* go = e.activeScene().CreateGameObject("A");
                      go->SetActive(false);
                      // Disabled while the object is still inactive, so the later activation
                      // brings Awake alone. On an active object OnEnable would already have run.
                      go->AddComponent<Recorder>(&j, "a")->SetEnabled(false);
                      go->SetActive(true);
                  },
                  1,
                  {"a.Awake", "F1"}},
        OrderCase{
            "BatchRunsEveryAwakeBeforeAnyStart",
            [](Engine& e, Journal& j) {
                // A template built by hand: Awakes wait for the batch to close.
                auto* go = e.activeScene().CreateGameObject("A");
                // The hook can be set after AddComponent because Start runs only in a frame. It
                // may hold e and j by reference because both refer to members of the fixture,
                // which outlive setup.
                go->AddComponent<Recorder>(&j, "spawner")->onStart = [&e, &j](Recorder& r) {
                    // Without the batch t1 would awake inside its AddComponent, before T2 exists.
                    // Closing it runs Awake and OnEnable component by component, and as this
                    // happens during a Start, t1 and t2 still start in the same frame, ahead of
                    // every Update.
                    sw::EngineInternal::BeginCreationBatch(e);
                    auto* root = e.activeScene().CreateGameObject("T", r.transform());
                    root->AddComponent<Recorder>(&j, "t1");
                    e.activeScene()
                        .CreateGameObject("T2", root->transform())
                        ->AddComponent<Recorder>(&j, "t2");
                    j.push_back("built");
                    sw::EngineInternal::EndCreationBatch(e);
                };
            },
            1,
            {"spawner.Awake", "spawner.OnEnable", "F1", "spawner.Start", "built", "t1.Awake", "t1.OnEnable",
             "t2.Awake", "t2.OnEnable", "t1.Start", "t2.Start", "spawner.Update", "t1.Update", "t2.Update"}},
        OrderCase{"AddedDuringUpdateStartsNextFrame",
                  [](Engine& e, Journal& j) {
                      auto* go = e.activeScene().CreateGameObject("A");
                      go->AddComponent<Recorder>(&j, "a")->onUpdate = [&e, &j](Recorder& r) {
                          // The check on the frame number adds b just once. Unlike components made
                          // during a Start, one added during an Update gets its own Start and
                          // first Update in the next frame.
                          if (e.time().frameCount == 1) r.gameObject()->AddComponent<Recorder>(&j, "b");
                      };
                  },
                  2,
                  {"a.Awake", "a.OnEnable", "F1", "a.Start", "a.Update", "b.Awake", "b.OnEnable", "F2",
                   "b.Start", "a.Update", "b.Update"}},
        OrderCase{"DestroyRunsDisableThenDestroyParentsFirst",
                  [](Engine& e, Journal& j) {
                      auto* p = e.activeScene().CreateGameObject("P");
                      p->AddComponent<Recorder>(&j, "p");
                      e.activeScene().CreateGameObject("C", p->transform())->AddComponent<Recorder>(&j, "c");
                      // Drops the Awake and OnEnable entries, leaving only what the destruction
                      // writes.
                      j.clear();
                      // The whole subtree is disabled before the first OnDestroy, so p.OnDestroy
                      // comes after c.OnDisable rather than straight after p.OnDisable.
                      e.DestroyImmediate(p);
                  },
                  0,
                  {"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}},
        OrderCase{"NeverAwokenIsNotDestroyed",
                  [](Engine& e, Journal& j) {
                      auto* go = e.activeScene().CreateGameObject("A");
                      go->SetActive(false);
                      go->AddComponent<Recorder>(&j, "a");
                      // Without an Awake there is nothing to undo: neither OnDisable nor OnDestroy
                      // is called, and the journal stays empty.
                      e.DestroyImmediate(go);
                  },
                  0,
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The load is requested in frame 2, yet the old scene runs through frame 3 and is destroyed after
// that frame's Updates. The new scene awakes in its place and starts in frame 4.
TEST_F(Lifecycle, SceneLoadAwakesEverythingBeforeAnyStartAndKeepsSurvivors) {
    engine.SetSceneBuilder(1, "Home", [this](Scene& s) {
        auto* a = s.CreateGameObject("A");
        // The hook is set once AddComponent has returned, so it can only run because a load holds
        // Awakes back until the builder has finished.
        a->AddComponent<Recorder>(&journal, "a")->onAwake = [](Recorder& r) {
            // Awake can reach objects created after it in the same scene.
            EXPECT_NE(r.gameObject()->scene()->Find("B"), nullptr);
        };
        s.CreateGameObject("B")->AddComponent<Recorder>(&journal, "b");
    });
    auto* old = engine.activeScene().CreateGameObject("Old");
    old->AddComponent<Recorder>(&journal, "old")->onUpdate = [this](Recorder&) {
        if (engine.time().frameCount == 2) {
            EXPECT_TRUE(engine.LoadSceneAsync(1));
            // No builder is registered under 7, so the request is refused, and the load of scene 1
            // already accepted goes ahead regardless.
            EXPECT_FALSE(engine.LoadSceneAsync(7));
        }
    };
    auto* keep = engine.activeScene().CreateGameObject("Keep");
    keep->AddComponent<Recorder>(&journal, "keep");
    // Called on the child, yet it is the parent that the checks below find kept: the request
    // applies to the whole tree from its root.
    engine.DontDestroyOnLoad(engine.activeScene().CreateGameObject("Child", keep->transform()));
    Frames(1);
    journal.clear();
    Frames(3);
    // In F4 keep.Update precedes a.Update although keep is no longer in the active scene: the
    // older behaviour still goes first.
    EXPECT_EQ(journal,
              (Journal{"F2", "old.Update", "keep.Update", "F3", "old.Update", "keep.Update", "old.OnDisable",
                       "old.OnDestroy", "a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "F4", "a.Start",
                       "b.Start", "keep.Update", "a.Update", "b.Update"}));
    EXPECT_EQ(engine.activeScene().buildIndex(), 1);
    EXPECT_TRUE(keep->IsAlive());
    EXPECT_TRUE(keep->dontDestroyOnLoad());
    EXPECT_EQ(keep->scene(), &engine.persistentScene());
    // The recorder in the active scene is found, though keep's is older and still alive.
    EXPECT_EQ(engine.FindObjectOfType<Recorder>()->tag, "a");
    EXPECT_FALSE(engine.isLoadingScene());
}

TEST_F(Lifecycle, DeferredDestroyKeepsObjectUntilEndOfFrame) {
    auto* go = engine.activeScene().CreateGameObject("A");
    auto* r = go->AddComponent<Recorder>(&journal, "a");
    // Both handles are taken while their targets live and are never reset by hand, so they read
    // empty later only because the destruction reached them.
    Handle<GameObject> hgo(go);
    Handle<Recorder> hr(r);
    bool aliveInUpdate = false;
    // W must be created after A. Updates follow creation order, so W's runs once A has asked to be
    // destroyed; the other way round the check would prove nothing.
    auto* watcher = engine.activeScene().CreateGameObject("W")->AddComponent<Recorder>(&journal, "w");
    r->onUpdate = [&](Recorder& self) { Destroy(self.gameObject()); };
    watcher->onUpdate = [&](Recorder&) { aliveInUpdate = static_cast<bool>(hgo); };
    Frames(1);
    EXPECT_TRUE(aliveInUpdate);  // a later Update of the same frame still sees it
    EXPECT_FALSE(hgo);
    EXPECT_FALSE(hr);
    EXPECT_EQ(hgo.Get(), nullptr);
    EXPECT_EQ(engine.activeScene().Find("A"), nullptr);
}

struct Still : Behaviour {
    SW_COMPONENT(Still)
};

// Behaviours without an Update of their own leave the update walk; the rest keep their order
// through the walk's compaction, and one that destroys itself in its Update is not called again.
TEST_F(Lifecycle, UpdatesKeepCreationOrderAmongBehavioursWithoutUpdate) {
    std::vector<GameObject*> still;
    // Adds ten more objects and gives a component to those ten only, found by index from the end.
    // The three calls put such behaviours before, between and after the recorders.
    auto addStill = [&] {
        for (int i = 0; i < 10; ++i) still.push_back(engine.activeScene().CreateGameObject("S"));
        for (size_t i = still.size() - 10; i < still.size(); ++i) still[i]->AddComponent<Still>();
    };
    addStill();
    engine.activeScene().CreateGameObject("A")->AddComponent<Recorder>(&journal, "a");
    addStill();
    auto* b = engine.activeScene().CreateGameObject("B")->AddComponent<Recorder>(&journal, "b");
    // Destroys its object in the middle of the update walk. b.Update therefore appears in F1 only,
    // and the behaviours around it must neither be skipped nor run twice.
    b->onUpdate = [](Recorder& self) { DestroyImmediate(self.gameObject()); };
    addStill();
    Frames(2);
    for (GameObject* go : still) Destroy(go);
    engine.activeScene().CreateGameObject("C")->AddComponent<Recorder>(&journal, "c");
    Frames(2);
    // Keeps the frame marks and the Update entries, dropping Awake, Start and the rest. The test
    // on the first letter works because no recorder here has a tag beginning with F.
    std::erase_if(journal,
                  [](const std::string& s) { return s.find("Update") == std::string::npos && s[0] != 'F'; });
    EXPECT_EQ(journal, (Journal{"F1", "a.Update", "b.Update", "F2", "a.Update", "F3", "a.Update", "c.Update",
                                "F4", "a.Update", "c.Update"}));
}

TEST_F(Lifecycle, DestroyImmediateClearsHandlesAtOnceAndComponentAloneLeavesItsObject) {
    auto* go = engine.activeScene().CreateGameObject("A");
    auto* child = engine.activeScene().CreateGameObject("C", go->transform());
    auto* r = go->AddComponent<Recorder>(&journal, "a");
    Handle<Recorder> hr(r);
    // Given a component, this removes just that component; given an object, as further down, it
    // takes the children too, which is why the child's handle clears.
    engine.DestroyImmediate(r);
    EXPECT_FALSE(hr);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(go->components().empty());
    Handle<GameObject> hc(child);
    engine.DestroyImmediate(go);
    EXPECT_FALSE(hc);
    EXPECT_TRUE(engine.activeScene().objects().empty());
}

// The scene's order is the walk's (and the draw's): what survives a destroy keeps it.
TEST_F(Lifecycle, DestroyImmediateKeepsTheOthersInOrder) {
    Scene& scene = engine.activeScene();
    for (const char* name : {"A", "B", "C", "D", "E"}) scene.CreateGameObject(name);
    // The child joins the end of the list, behind E, so destroying B has to take out two entries
    // that are not neighbours.
    scene.CreateGameObject("b", scene.objects()[1]->transform());
    engine.DestroyImmediate(scene.objects()[1].get());
    // The indices have shifted: with B and its child gone the list is A, C, D, E, so index 2 is
    // now D and what remains is A, C, E.
    engine.DestroyImmediate(scene.objects()[2].get());
    std::vector<std::string> left;
    for (const auto& go : scene.objects()) left.push_back(go->Name());
    EXPECT_EQ(left, (std::vector<std::string>{"A", "C", "E"}));
}

TEST_F(Lifecycle, PauseAndFocusReachActiveBehavioursOfEveryScene) {
    auto* a = engine.activeScene().CreateGameObject("A");
    a->AddComponent<Recorder>(&journal, "a");
    auto* p = engine.activeScene().CreateGameObject("P");
    p->AddComponent<Recorder>(&journal, "p");
    // Moves P to the persistent scene, so the messages have to reach beyond the active one.
    engine.DontDestroyOnLoad(p);
    auto* off = engine.activeScene().CreateGameObject("Off");
    off->AddComponent<Recorder>(&journal, "off");
    // Switched off only after it was awake and enabled, so its absence from the journal comes from
    // being inactive at the time of the message.
    off->SetActive(false);
    journal.clear();
    engine.SendApplicationPause(true);
    engine.SendApplicationFocus(false);
    // The digit is the argument passed, 1 for true and 0 for false. One message reaches every
    // receiver before the next is sent.
    EXPECT_EQ(journal, (Journal{"a.Pause:1", "p.Pause:1", "a.Focus:0", "p.Focus:0"}));
}

}  // namespace
}  // namespace sw::test
