// The single-instance family: messages, the destroy-the-newcomer rule, the
// kinds that survive scene loads, and the plain kinds.
#include "game/framework/singleton.h"

#include <gtest/gtest.h>

#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "tests/game/framework/framework_fixture.h"

using sw::LogLevel;

// One probe per kind; each counts its OnRegistered calls.
#define SW_PROBE(Name, Base)                           \
    class Name : public Base<Name> {                   \
        SW_COMPONENT(Name)                             \
    public:                                            \
        int registered = 0;                            \
                                                       \
    protected:                                         \
        void OnRegistered() override { ++registered; } \
    };

// These probes are declared in the global namespace so that the logged class names are bare, as in
// "Class FreeProbe"; the expected messages below depend on it.
SW_PROBE(FreeProbe, SingletonFree)
SW_PROBE(FreeAliveProbe, SingletonFreeAlive)
SW_PROBE(BindProbe, SingletonBind)
SW_PROBE(BindAliveProbe, SingletonBindAlive)
SW_PROBE(ResProbe, SingletonResources)
SW_PROBE(ResEmpty, SingletonResources)
SW_PROBE(ResAbsent, SingletonResources)

namespace probes {
// A named namespace shows how qualified names are reported: messages carry "probes::NamedFree",
// while the created object is called "NamedFree".
SW_PROBE(TarnBindProbe, Tarn::SingletonBind)
SW_PROBE(TarnBindAliveProbe, Tarn::SingletonBindAlive)
SW_PROBE(NamedFree, SingletonFree)
}  // namespace probes

namespace {

class SingletonTest : public fwtest::EngineTest {
protected:
    // Puts a T on a new object of its own in the active scene. If a T is already registered, the
    // new object is destroyed during the call, so the returned pointer must not be used then.
    template <class T>
    T* Add(const std::string& name) {
        return NewObject(name)->AddComponent<T>();
    }
};

TEST_F(SingletonTest, FreeKindCreatesOneWhenNoneIsInTheScenes) {
    // No probe has been placed, so this first call has to make the object, name it after the class
    // and log one warning. The second call below returns the same pointer, and the warning count
    // of 1 shows that nothing was made again.
    FreeAliveProbe* made = FreeAliveProbe::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->Name(), "FreeAliveProbe");
    EXPECT_EQ(made->registered, 1);
    EXPECT_EQ(FreeAliveProbe::Instance(), made);
    EXPECT_EQ(
        log.Count(LogLevel::Warning, "[Singleton] Class FreeAliveProbe not found! Create empty instance"), 1);
    // Outside the global namespace the message names the namespace, the object does not.
    EXPECT_EQ(probes::NamedFree::Instance()->gameObject()->Name(), "NamedFree");
    EXPECT_EQ(
        log.Count(LogLevel::Warning, "[Singleton] Class probes::NamedFree not found! Create empty instance"),
        1);
}

TEST_F(SingletonTest, FreeAndBoundKindsFindTheOneInTheScene) {
    // Both objects are named "Placed", not after their class, so the lookup has to go by component
    // type. The empty log shows that no replacement was created.
    auto* free = Add<FreeProbe>("Placed");
    auto* bound = Add<BindProbe>("Placed");
    EXPECT_EQ(FreeProbe::Instance(), free);
    EXPECT_EQ(BindProbe::Instance(), bound);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SingletonTest, BoundKindsStayEmptyWithoutOne) {
    EXPECT_EQ(BindProbe::Instance(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "[Singleton] Class BindProbe must be added to scene before run!"),
              1);
    EXPECT_FALSE(probes::TarnBindProbe::Initialized());
    EXPECT_EQ(probes::TarnBindProbe::Instance(), nullptr);
    // The one line is the BindProbe error from above, counted in total so that a message of any
    // wording from the Tarn kind would show.
    EXPECT_EQ(log.lines.size(), 1u);  // the framework kind says nothing
    // A destroyed instance reads as empty.
    sw::GameObject* go = NewObject("Placed");
    go->AddComponent<probes::TarnBindProbe>();
    EXPECT_TRUE(probes::TarnBindProbe::Initialized());
    sw::Destroy(go);
    // A frame is run between Destroy and the check, so the object is gone by the time Initialized
    // is read.
    engine->Frame(0.02);
    EXPECT_FALSE(probes::TarnBindProbe::Initialized());
}

// A second component is destroyed at once; the first stays and is found again.
template <class T>
void NewcomerIsDestroyed(fwtest::LogCapture& log, const std::string& warning) {
    // Runs the same check for each kind of singleton. An empty warning stands for a kind that logs
    // nothing, and the total line count at the end then has to be 0 instead of 1.
    sw::Engine& engine = sw::Engine::Current();
    T* first = engine.activeScene().CreateGameObject("First")->AddComponent<T>();
    sw::GameObject* second = engine.activeScene().CreateGameObject("Second");
    // Taken before the component is added, because that call destroys the object. The handle then
    // reads as empty, where the raw pointer would dangle.
    sw::Handle<sw::GameObject> secondHandle(second);
    second->AddComponent<T>();
    EXPECT_FALSE(secondHandle) << warning;
    // Still 1: turning the newcomer away does not register the first one a second time.
    EXPECT_EQ(first->registered, 1) << warning;
    EXPECT_EQ(T::Instance(), first) << warning;
    if (!warning.empty()) {
        EXPECT_EQ(log.Count(LogLevel::Warning, warning), 1) << warning;
    }
    EXPECT_EQ(log.lines.size(), warning.empty() ? 0u : 1u) << warning;
}

TEST_F(SingletonTest, TheNewcomerIsDestroyed) {
    NewcomerIsDestroyed<FreeProbe>(log, "[MonoSingleton] Class FreeProbe is initialized multiple times");
    // The helper checks the total number of lines, so each kind has to start with an empty log.
    log.lines.clear();
    NewcomerIsDestroyed<FreeAliveProbe>(log,
                                        "[MonoSingleton] Class FreeAliveProbe is initialized multiple times");
    log.lines.clear();
    NewcomerIsDestroyed<BindAliveProbe>(log,
                                        "[MonoSingleton] Class BindAliveProbe is initialized multiple times");
    log.lines.clear();
    NewcomerIsDestroyed<probes::TarnBindProbe>(log, "");
}

TEST_F(SingletonTest, SurvivingKindsOutliveASceneLoad) {
    // Handles and not raw pointers, since the scene load destroys three of these six and a handle
    // can still be tested afterwards.
    sw::Handle<FreeProbe> free = Add<FreeProbe>("Free");
    sw::Handle<FreeAliveProbe> freeAlive = Add<FreeAliveProbe>("FreeAlive");
    sw::Handle<BindProbe> bind = Add<BindProbe>("Bind");
    sw::Handle<BindAliveProbe> bindAlive = Add<BindAliveProbe>("BindAlive");
    sw::Handle<probes::TarnBindProbe> tarnBind = Add<probes::TarnBindProbe>("TarnBind");
    sw::Handle<probes::TarnBindAliveProbe> tarnBindAlive = Add<probes::TarnBindAliveProbe>("TarnBindAlive");
    // Scene 1 is the one the fixture registers with a builder that adds nothing, so a probe found
    // after this line has survived the load and was not rebuilt by it.
    engine->LoadSceneNow(1);
    EXPECT_FALSE(free);
    EXPECT_FALSE(bind);
    EXPECT_FALSE(tarnBind);
    EXPECT_EQ(FreeAliveProbe::Instance(), freeAlive.Get());
    EXPECT_EQ(BindAliveProbe::Instance(), bindAlive.Get());
    EXPECT_EQ(probes::TarnBindAliveProbe::Instance(), tarnBindAlive.Get());
    // The comparisons above would also hold for the bound kinds if both sides were null, so
    // survival itself is checked separately.
    EXPECT_NE(freeAlive.Get(), nullptr);
    EXPECT_NE(bindAlive.Get(), nullptr);
    EXPECT_NE(tarnBindAlive.Get(), nullptr);
    // A scene that brings a second one: the survivor stays the instance.
    auto* newcomer = Add<FreeAliveProbe>("FreeAlive");
    (void)newcomer;
    EXPECT_EQ(FreeAliveProbe::Instance(), freeAlive.Get());
    EXPECT_EQ(
        log.Count(LogLevel::Warning, "[MonoSingleton] Class FreeAliveProbe is initialized multiple times"),
        1);
}

class SingletonResourcesTest : public SingletonTest {
protected:
    void SetUp() override {
        SingletonTest::SetUp();
        // The template kind gets its component from an instantiated template and not from
        // AddComponent in the test, so the type is registered before Instance is called.
        sw::ComponentRegistry::Register<ResProbe>();
        sw::Resources::SetRoot(STACKWAY_FIXTURES_DIR "/framework");
        // Cleared after the root has changed, so that nothing loaded under another root is served
        // for the same path.
        sw::Resources::ClearCache();
    }
};

TEST_F(SingletonResourcesTest, TemplateKindInstantiatesItsTemplateOnce) {
    ResProbe* made = ResProbe::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->Name(), "ResProbe");
    EXPECT_EQ(ResProbe::Instance(), made);
    // The scene starts empty, so a single root object proves that the second Instance call did not
    // instantiate the template again.
    EXPECT_EQ(engine->activeScene().GetRootGameObjects().size(), 1u);
}

TEST_F(SingletonResourcesTest, TemplateWithoutTheComponentOrMissing) {
    EXPECT_EQ(ResEmpty::Instance(), nullptr);
    // The path repeats the class name as folder and file. A template that lacks the component and
    // one that does not exist give the same wording, so the scene lookup below is what tells the
    // two apart.
    EXPECT_EQ(log.Count(LogLevel::Error, "[ResEmpty] Wrong resources path: Templates/ResEmpty/ResEmpty!"), 1);
    EXPECT_NE(engine->activeScene().Find("ResEmpty"), nullptr);  // the copy stays
    EXPECT_EQ(ResAbsent::Instance(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "[ResAbsent] Wrong resources path: Templates/ResAbsent/ResAbsent!"),
              1);
}

// Plain kinds.
struct Plain : Singleton<Plain> {
    static inline int initializations = 0;
    bool Initialized() const { return initialized; }

protected:
    void Initialize() override {
        Singleton<Plain>::Initialize();
        ++initializations;
    }
};

struct Disposable : Tarn::Singleton<Disposable> {
    // Counted across all objects for the whole process. Other tests also make and dispose
    // instances, so each test compares with a value it read itself, not with a fixed number.
    static inline int initializations = 0, disposals = 0;
    int value = 41;
    int seenAtInitialize = 0;  // the value T's own initializers gave, as Initialize saw it

protected:
    void Initialize() override {
        ++initializations;
        // Shows when Initialize runs. Called from the base constructor, it would come before value
        // is set to 41, and the member initializer would then reset seenAtInitialize to 0. Reading
        // 41 later means that the object was complete.
        seenAtInitialize = value;
    }
    void OnDispose() override { ++disposals; }
};

TEST(PlainSingleton, MadeOnceAndInitializedOnce) {
    Plain& p = Plain::Instance();
    EXPECT_EQ(&Plain::Instance(), &p);
    EXPECT_TRUE(p.Initialized());
    EXPECT_EQ(Plain::initializations, 1);
}

// Initialize is part of making the object, whether registered or not, and sees T whole.
TEST(PlainSingleton, MakingAnObjectRunsItsInitializeOnce) {
    const int before = Disposable::initializations;
    auto stray = Disposable::New();
    EXPECT_EQ(Disposable::initializations, before + 1);
    EXPECT_EQ(stray->seenAtInitialize, 41);
    EXPECT_NE(stray, Disposable::Instance());
    // Read after the comparison above, whose Instance call may itself have made and initialized
    // the registered object.
    const int registered = Disposable::initializations;
    EXPECT_EQ(Disposable::Instance(), Disposable::Instance());
    EXPECT_EQ(Disposable::initializations, registered) << "Instance() does not initialize again";
    // Unregisters the object so that a later test does not start with this one.
    Disposable::Instance()->Dispose();
}

// A holder keeps its object through Dispose (the address sanitizer sees any use after free);
// the next Instance() is a new object.
TEST(PlainSingleton, DisposeLeavesTheObjectToItsHolders) {
    auto held = Disposable::Instance();
    // Both counts are read once held exists, so the differences below cover just what this test
    // does from here on.
    const int made = Disposable::initializations, disposed = Disposable::disposals;
    held->Dispose();
    EXPECT_EQ(Disposable::disposals, disposed + 1);
    EXPECT_EQ(++held->value, 42);
    auto next = Disposable::Instance();
    // held keeps the old object alive, so the new one cannot reuse its address and the comparison
    // is meaningful.
    EXPECT_NE(next, held);
    EXPECT_EQ(Disposable::initializations, made + 1);
    // The call goes through held, yet it is next that gets unregistered: the disposal count rises
    // by one, and the Instance call below makes a third object.
    held->Dispose();  // disposing the old one unregisters whichever is registered
    EXPECT_EQ(Disposable::disposals, disposed + 2);
    EXPECT_EQ(next->value, 41) << "the unregistered one lives on for its holder";
    EXPECT_NE(Disposable::Instance(), next);
    Disposable::Instance()->Dispose();  // with no holder left the object goes here
    held->Dispose();
    EXPECT_EQ(Disposable::disposals, disposed + 3) << "nothing registered: nothing happens";
}

// Destroying an object that is not registered leaves the registration alone.
TEST(PlainSingleton, AStrayObjectGoingAwayKeepsTheRegisteredOne) {
    auto registered = Disposable::Instance();
    // Made and destroyed at once while another object is registered. Its destruction must not
    // clear the registration, or the Instance call below would return a new object.
    Disposable::New().reset();
    { Disposable local; }
    EXPECT_EQ(Disposable::Instance(), registered);
    Disposable::Instance()->Dispose();
}

}  // namespace
