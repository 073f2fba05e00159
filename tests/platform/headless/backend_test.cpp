// The backend contract, exercised by the headless backend: Boot installs the
// services and starts the real game, the shared FrameStep presents draw data
// only when the picture changes, URLs are filtered, quit ends the run, and a
// level start never touches the player's own store.
#include "platform/backend/backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render.h"
#include "platform/headless/runner.h"

namespace fs = std::filesystem;

namespace sw::headless {
namespace {

fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("stackway_backend_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int CountMeshes(const gl::FrameData& f, const std::string& mesh) {
    int n = 0;
    for (const auto& m : f.meshes) n += m.mesh == mesh;
    return n;
}

class HeadlessBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        Application::Reset();
        options.assets = STACKWAY_ASSETS_DIR;
    }
    void TearDown() override {
        game.reset();
        runner.reset();
        PreferenceStore::SetBackend(nullptr);
        Application::Reset();
        Log::SetStderr(true);
    }
    bool Start() {
        runner = std::make_unique<HeadlessRunner>();
        settings.err = [this](const std::string& text) { err << text; };
        game = Boot(runner->backend(), options, settings, failure);
        return game != nullptr;
    }

    StartOptions options;
    BootSettings settings;
    BootError failure;
    std::ostringstream err;
    std::unique_ptr<HeadlessRunner> runner;
    std::unique_ptr<BootedGame> game;
};

TEST_F(HeadlessBackendTest, TheNullRendererReceivesTheDrawDataOnlyWhenThePictureChanges) {
    const fs::path data = TempDir("draw");
    options.data = data.string();
    options.level = 0;
    ASSERT_TRUE(Start()) << failure.message;
    HeadlessBackend& b = runner->backend();
    b.receiveDrawData = true;
    runner->RunSeconds(1.5);  // the logo, then the home scene spawns level 0
    // Level 0: the avatar's cell and the column of four above it.
    EXPECT_EQ(CountMeshes(b.presented(), "tile"), 5);
    EXPECT_EQ(CountMeshes(runner->DrawData(), "tile"), 5);

    // Settled: frames still run, nothing new is presented, and the loop may sleep.
    runner->RunSeconds(3);
    const int64_t presented = b.presentCount();
    EXPECT_FALSE(runner->frameStep().WantsFrames());
    runner->RunFrames(30);
    EXPECT_EQ(b.presentCount(), presented);
    EXPECT_LT(b.presentCount(), runner->frames());

    // A swipe through the backend's input moves the avatar: new frames are presented.
    runner->AddBeforeFrame([fired = false](double) mutable {
        if (fired) return;
        fired = true;
        Input::Pointer({PointerEvent::Kind::Down, {360, 900}, 0});
        Input::Pointer({PointerEvent::Kind::Up, {360, 600}, 0});
    });
    runner->RunFrames(5);
    EXPECT_GT(b.presentCount(), presented);
    EXPECT_TRUE(runner->frameStep().WantsFrames());
    // The store in the data folder got the win.
    runner->RunSeconds(2);
    EXPECT_NE(ReadFile(data / "prefs.json").find("levelUnlock"), std::string::npos);
    game.reset();
    fs::remove_all(data);
}

// The web's start-up and heavy frames come in pieces; the game must not tell: the scenes
// wait for StartBootedGame, and a swipe that comes between a frame's halves is the next frame's.
TEST_F(HeadlessBackendTest, AStartInStepsAndAFrameInHalvesPlayAsWholeOnes) {
    options.level = 0;
    settings.startLater = true;
    ASSERT_TRUE(Start()) << failure.message;
    EXPECT_NE(Engine::Current().activeScene().name(), "Logo");
    ASSERT_TRUE(StartBootedGame(*game, failure)) << failure.message;
    EXPECT_EQ(Engine::Current().activeScene().name(), "Logo");
    HeadlessBackend& b = runner->backend();
    b.receiveDrawData = true;
    runner->RunSeconds(1.5);
    ASSERT_EQ(CountMeshes(runner->DrawData(), "tile"), 5);

    FrameStep& step = runner->frameStep();
    ASSERT_TRUE(step.Update());
    Input::Swipe(SwipeDirection::Up);
    const int64_t presented = b.presentCount();
    EXPECT_TRUE(step.Draw(true));
    EXPECT_EQ(b.presentCount(), presented + 1);
    runner->RunSeconds(2);
    EXPECT_EQ(PreferenceStore::GetInt("levelUnlock"), 1) << "the swipe between the halves was lost";
}

// After a win the avatar dances, then eases into its hold under the result panel: once
// there it is held still, so the settled panel is not drawn again and again.
TEST_F(HeadlessBackendTest, TheResultPanelOnceSettledIsNotRedrawn) {
    options.level = 0;
    ASSERT_TRUE(Start()) << failure.message;
    HeadlessBackend& b = runner->backend();
    b.receiveDrawData = true;
    runner->RunSeconds(4);  // the logo, the level's entrance
    runner->AddBeforeFrame([fired = false](double) mutable {
        if (fired) return;
        fired = true;
        Input::Pointer({PointerEvent::Kind::Down, {360, 900}, 0});
        Input::Pointer({PointerEvent::Kind::Up, {360, 600}, 0});
    });
    runner->RunSeconds(3.5);  // the win, its dance and confetti, the result panel's entrance
    const int64_t presented = b.presentCount();
    runner->RunSeconds(3);
    EXPECT_EQ(b.presentCount(), presented);
    EXPECT_FALSE(runner->frameStep().WantsFrames());
}

struct NeedsFrames : Behaviour {
    SW_COMPONENT(NeedsFrames)
    int frames = 0;
    void Update() override {
        if (frames <= 0) return;
        --frames;
        Engine::Current().WantNextFrame();
    }
};

// A loop at rest sleeps only as long as nothing is due: work for the frames to come
// keeps them coming, and the ad network's next event bounds the sleep.
TEST_F(HeadlessBackendTest, AtRestTheLoopSleepsUntilSomethingIsDue) {
    options.level = 0;
    options.ads = "fill=1,latency=20";
    ASSERT_TRUE(Start()) << failure.message;
    runner->backend().receiveDrawData = true;
    runner->RunSeconds(4);
    ASSERT_FALSE(runner->frameStep().WantsFrames());
    EXPECT_NEAR(runner->frameStep().IdleSeconds(100), 20 - runner->now(), 0.02)
        << "the ads' loads land at 20 s";

    runner->engine().activeScene().CreateGameObject("Busy")->AddComponent<NeedsFrames>()->frames = 3;
    for (int i = 0; i < 3; ++i) {
        runner->Step();
        EXPECT_TRUE(runner->frameStep().WantsFrames()) << i;
    }
    runner->Step();
    EXPECT_FALSE(runner->frameStep().WantsFrames());
}

TEST_F(HeadlessBackendTest, OnlyWebLinksAndTheStoreLinkReachTheBackend) {
    ASSERT_TRUE(Start()) << failure.message;
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"market://details?id=com.example.game", true},
        {"file:///etc/passwd", false},
        {"--help", false},
        {"https://example.org/a b", false},
        {"https://", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases) {
        runner->backend().openedUrls.clear();
        Application::OpenURL(c.url);
        EXPECT_EQ(runner->backend().openedUrls.size(), c.opened ? 1u : 0u) << c.url;
    }
}

TEST_F(HeadlessBackendTest, QuitEndsTheRunThroughTheBackend) {
    ASSERT_TRUE(Start()) << failure.message;
    runner->RunFrames(3);
    EXPECT_FALSE(runner->backend().quit());
    Application::Quit();
    runner->Step();
    EXPECT_TRUE(runner->backend().quit());
    EXPECT_EQ(runner->RunFrames(10), 0);
}

TEST_F(HeadlessBackendTest, ALevelStartWithoutADataFolderLeavesThePlayersStoreAlone) {
    const fs::path own = TempDir("own");
    const std::string ownPrefs = R"({"levelUnlock": {"i": 12}, "Coin": {"i": 300}})";
    std::ofstream(own / "prefs.json") << ownPrefs;
    setenv("STACKWAY_DATA_DIR", own.c_str(), 1);
    options.level = 3;
    ASSERT_TRUE(Start()) << failure.message;
    EXPECT_TRUE(game->temporaryStore);
    const std::string temp = game->dataDir;
    EXPECT_NE(err.str().find("temporary store"), std::string::npos) << err.str();
    runner->RunSeconds(2);
    EXPECT_EQ(PreferenceStore::GetInt("levelUnlock"), 3);
    // Without a renderer to feed nothing is presented, but the screen can still be asked for.
    EXPECT_EQ(runner->backend().presentCount(), 0);
    EXPECT_GT(CountMeshes(runner->DrawData(), "tile"), 3);
    EXPECT_TRUE(fs::exists(fs::path(temp) / "prefs.json"));
    game.reset();
    EXPECT_FALSE(fs::exists(temp)) << "the temporary store goes with the run";
    EXPECT_EQ(ReadFile(own / "prefs.json"), ownPrefs);
    unsetenv("STACKWAY_DATA_DIR");
    fs::remove_all(own);
}

TEST_F(HeadlessBackendTest, ABotRunWithoutADataFolderPlaysInATemporaryStore) {
    const fs::path own = TempDir("own-bot");
    const std::string ownPrefs = R"({"levelUnlock": {"i": 12}, "Coin": {"i": 300}})";
    std::ofstream(own / "prefs.json") << ownPrefs;
    setenv("STACKWAY_DATA_DIR", own.c_str(), 1);
    settings.temporaryStoreFor = "--autoplay 100";
    ASSERT_TRUE(Start()) << failure.message;
    EXPECT_TRUE(game->temporaryStore);
    EXPECT_NE(err.str().find("--autoplay 100 without --data: playing in a fresh temporary store"),
              std::string::npos)
        << err.str();
    runner->RunFrames(3);
    EXPECT_TRUE(PreferenceStore::SetInt("Coin", 5000));
    game.reset();
    EXPECT_EQ(ReadFile(own / "prefs.json"), ownPrefs);
    unsetenv("STACKWAY_DATA_DIR");
    fs::remove_all(own);
}

// Records what the game asks of the sound device.
class HeldAudio : public AudioOutput {
public:
    void Play(const AudioClip&, float, bool, uint64_t) override {}
    void Stop(uint64_t) override {}
    void SetVolume(uint64_t, float) override {}
    void SetPaused(bool p) override { paused = p; }
    bool Audible() const override { return !paused; }
    bool paused = false;
};

TEST_F(HeadlessBackendTest, AwayThePlayerTheGameStandsStillAndSilent) {
    ASSERT_TRUE(Start()) << failure.message;
    auto audio = std::make_shared<HeldAudio>();
    AudioOutput::Install(audio);
    std::vector<std::string> lines;
    ScopedConnection logged =
        Log::onLine().Connect([&lines](LogLevel, const std::string& m) { lines.push_back(m); });
    runner->RunSeconds(1);
    SetAppPaused(true, "window iconified");
    SetAppPaused(true, "window unfocused");  // still away: no second pause
    const double pausedAt = GetTime().time;
    runner->RunSeconds(2);
    EXPECT_EQ(GetTime().time, pausedAt);
    EXPECT_TRUE(audio->paused);
    EXPECT_FALSE(runner->frameStep().WantsFrames()) << "an idle backend may sleep while paused";
    SetAppPaused(false, "window restored");
    EXPECT_FALSE(audio->paused);
    runner->RunSeconds(1);
    EXPECT_NEAR(GetTime().time - pausedAt, 1.0, 0.05);
    std::vector<std::string> pauses;
    for (const std::string& l : lines)
        if (l.rfind("paused", 0) == 0 || l.rfind("resumed", 0) == 0) pauses.push_back(l);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_NE(pauses[0].find("paused (window iconified): game time"), std::string::npos) << pauses[0];
    EXPECT_NE(pauses[0].find("sound paused (audible before: yes, now: no)"), std::string::npos) << pauses[0];
    EXPECT_NE(pauses[1].find("resumed (window restored): game time advanced 0 s while paused, sound resumed "
                             "(audible before: no, now: yes)"),
              std::string::npos)
        << pauses[1];
    AudioOutput::Install(nullptr);
}

TEST_F(HeadlessBackendTest, ABadStartNamesWhatIsWrongAndStoresNothing) {
    const fs::path dir = TempDir("bad");
    std::ofstream(dir / "a-file") << "x";
    fs::create_directories(dir / "empty");
    const struct {
        const char* name;
        std::string assets, data, trace;
        const char* expect;
    } cases[] = {
        {"no asset folder", (dir / "missing").string(), "", "", "--assets: no asset folder at"},
        {"not an asset folder", (dir / "empty").string(), "", "", "has no Scenes/BuildSettings.json"},
        {"data is a file", STACKWAY_ASSETS_DIR, (dir / "a-file").string(), "",
         "--data: cannot create or use"},
        {"trace unwritable", STACKWAY_ASSETS_DIR, "", (dir / "no" / "such" / "t.jsonl").string(),
         "--trace: cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        options.assets = c.assets;
        options.data = c.data;
        options.trace = c.trace;
        runner.reset();
        EXPECT_FALSE(Start());
        EXPECT_EQ(failure.exitCode, 2);
        EXPECT_NE(failure.message.find(c.expect), std::string::npos) << failure.message;
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw::headless
