// Scene loading: by index and by name, reload, the asynchronous load and its
// callback, and unknown scenes that change nothing.
#include "game/utils/scenes.h"

#include <gtest/gtest.h>

#include "tests/game/utils/utils_fixture.h"

namespace {

// Notes its Start, and may ask for a load from its Update (inside a frame).
class SceneProbe : public sw::Behaviour {
    SW_COMPONENT(SceneProbe)
public:
    // Static because the scene builders create the probes and have no fixture to pass to them. It
    // must point at a live vector before the first scene is loaded, since Start writes through it
    // unchecked.
    static inline std::vector<std::string>* journal = nullptr;
    std::function<void()> onUpdate;
    void Start() override { journal->push_back("Start " + gameObject()->scene()->name()); }
    void Update() override {
        // An empty function tests false, so frames in which nothing was requested add no line to
        // the journal.
        if (auto fn = std::move(onUpdate)) {
            fn();
            // Still alive after its own call: the switch waits for the engine.
            journal->push_back("after " + gameObject()->Name());
        }
    }
};

class SceneLoading : public UtilsFixture {
protected:
    // Order matters here: the journal is connected first, then the three builders are set, and
    // only then is Logo loaded. The frame at the end lets Logo's probe start before a test begins.
    void SetUp() override {
        UtilsFixture::SetUp();
        SceneProbe::journal = &journal;
        for (int i = 0; i < 3; ++i) {
            // The builder runs long after this loop, so it captures its own copy of the name and
            // not a reference to a loop variable.
            std::string name = kNames[i];
            engine.SetSceneBuilder(
                i, name, [name](sw::Scene& s) { s.CreateGameObject(name)->AddComponent<SceneProbe>(); },
                kPaths[i]);
        }
        engine.LoadSceneNow(0);
        Frames();
    }
    std::string Active() { return engine.activeScene().name(); }
    // Each builder names its one object after the scene, so the active scene's name is enough to
    // find it. The result is null if the scene was not built.
    sw::GameObject* Marker() { return engine.activeScene().Find(Active()); }

    static constexpr const char* kNames[] = {"Logo", "Home", "Game"};
    static constexpr const char* kPaths[] = {"Scenes/Logo", "Scenes/Home",
                                             "Scenes/Play"};  // a file named apart
    std::vector<std::string> journal;
};

TEST_F(SceneLoading, LoadByIndexOrNameOutsideAFrameSwitchesAtOnce) {
    struct Case {
        std::function<bool()> load;
        const char* scene;
    };
    // The rows share one engine, and each asks for a scene other than the one left by the row
    // before: Home, Game, Home, Game, Logo. A load that did nothing would therefore be noticed.
    const Case cases[] = {
        {[] { return Scenes::LoadScene(1); }, "Home"},
        {[] { return Scenes::LoadScene("Game"); }, "Game"},
        {[] { return Scenes::LoadScene("Game/Scenes/Home"); }, "Home"},
        {[] { return Scenes::LoadScene("Scenes/Play"); }, "Game"},
        {[] { return Scenes::LoadScene(0); }, "Logo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        EXPECT_TRUE(c.load());
        EXPECT_EQ(Active(), c.scene);
        EXPECT_NE(Marker(), nullptr);
    }
}

TEST_F(SceneLoading, LoadFromInsideAFrameWaitsForTheEngineSwitch) {
    static_cast<SceneProbe*>(Marker()->GetComponent<SceneProbe>())->onUpdate = [] {
        Scenes::LoadScene("Home");
    };
    // The request is made in this frame's Update, yet Logo is still active when the frame is over.
    // Only the next call brings Home in.
    Frames();
    EXPECT_EQ(Active(), "Logo");
    EXPECT_EQ(journal.back(), "after Logo");
    Frames();
    EXPECT_EQ(Active(), "Home");
}

TEST_F(SceneLoading, ReloadBuildsTheCurrentSceneAfresh) {
    // The rebuilt scene has an object with the same name, so looking it up by name could not show
    // a reload. The handle to the old object can, because it turns false.
    sw::Handle<sw::GameObject> before = Marker();
    EXPECT_TRUE(Scenes::ReloadScene());
    EXPECT_FALSE(before);
    EXPECT_EQ(Active(), "Logo");
    ASSERT_NE(Marker(), nullptr);
}

TEST_F(SceneLoading, AsyncLoadRunsItsCallbackOnceTheSceneIsIn) {
    int calls = 0;
    std::string seen;
    // Asked from the scene that goes away: the wait must outlive its caller.
    Marker()->GetComponent<SceneProbe>()->onUpdate = [&] {
        EXPECT_TRUE(Scenes::LoadSceneAsync("Home", [&] {
            ++calls;
            // Reading the last journal line inside the callback records what had already happened
            // by then, which fixes the order: first the new scene's Start, then the callback.
            seen = journal.back();
        }));
    };
    Frames();
    EXPECT_EQ(Active(), "Logo");
    Frames(5);
    EXPECT_EQ(Active(), "Home");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "Start Home");  // after the new scene's objects started

    // A reload keeps the index; the callback still waits for the new scene.
    calls = 0;
    // Home is already active at index 1, so the wait cannot be judged by a change of index. The
    // callback must not run inside the call either, although no frame is in progress.
    EXPECT_TRUE(Scenes::LoadSceneAsync(1, [&] { ++calls; }));
    EXPECT_EQ(calls, 0);
    Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Scenes::LoadSceneAsync(2));  // no callback is fine
    Frames(3);
    EXPECT_EQ(Active(), "Game");
}

TEST_F(SceneLoading, AsyncLoadOvertakenByAnotherRunsOnlyTheWinnersCallback) {
    std::vector<std::string> called;
    // Both requests are made before a frame runs, and the later one wins. The first callback is
    // dropped for good, not postponed, and the warning names the loser by index and the winner by
    // name.
    Scenes::LoadSceneAsync(1, [&] { called.push_back("Home"); });
    Scenes::LoadSceneAsync(2, [&] { called.push_back("Game"); });
    Frames(4);
    EXPECT_EQ(Active(), "Game");
    EXPECT_EQ(called, (std::vector<std::string>{"Game"}));
    EXPECT_EQ(Logged(sw::LogLevel::Warning, "scene 1 was replaced by 'Game'"), 1);
}

TEST_F(SceneLoading, UnknownSceneLogsAnErrorAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<bool()> load;
        const char* logged;
    };
    // Stays at 0 to the end: a refused asynchronous load reports through its return value and the
    // log, and does not call back.
    int callbacks = 0;
    const Case cases[] = {
        {"index", [] { return Scenes::LoadScene(7); }, "no scene with build index 7"},
        {"negative", [] { return Scenes::LoadScene(-1); }, "no scene with build index -1"},
        {"name", [] { return Scenes::LoadScene("Nowhere"); }, "no scene named 'Nowhere'"},
        {"empty name", [] { return Scenes::LoadScene(""); }, "no scene named ''"},
        {"async index", [&] { return Scenes::LoadSceneAsync(3, [&] { ++callbacks; }); },
         "no scene with build index 3"},
        {"async name", [&] { return Scenes::LoadSceneAsync("Credits", [&] { ++callbacks; }); },
         "no scene named 'Credits'"},
    };
    // Taken once for all rows, so it also proves that no bad request rebuilt Logo, which the
    // scene's name alone would not reveal.
    sw::Handle<sw::GameObject> marker = Marker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lines from the previous row are dropped, so the count of exactly one error belongs to
        // this request.
        lines.clear();
        EXPECT_FALSE(c.load());
        EXPECT_EQ(Logged(sw::LogLevel::Error, c.logged), 1);
        EXPECT_FALSE(engine.isLoadingScene());
        // A load that had been queued in spite of the error would take effect within these frames.
        Frames(3);
        EXPECT_TRUE(marker);
        EXPECT_EQ(Active(), "Logo");
    }
    EXPECT_EQ(callbacks, 0);
}

TEST(SceneReload, SceneOutsideTheBuildIsNotReloaded) {
    sw::Log::SetStderr(false);
    sw::Engine engine;  // only the untitled start-up scene
    sw::Handle<sw::GameObject> obj = engine.activeScene().CreateGameObject("Kept");
    EXPECT_FALSE(Scenes::ReloadScene());
    // A reload might have been postponed to the next frame, so one is run before checking that the
    // object is still there.
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(obj);
    // The switch is static and outlives this test's engine, so it is turned back on for whatever
    // runs next.
    sw::Log::SetStderr(true);
}

}  // namespace
