// A small home scene built in code over the fixture levels of
// tests/fixtures/gameplay: the board controller with its settings, the sound
// player with eight sources, the swipe binding, and recorders for the bus
// events and the sounds asked for. Runs on the headless fixed-step clock.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "game/assembly/game_start.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/swipe_control.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"
#include "game/shell/sound_manager.h"
#include "platform/headless/runner.h"

// Sets up a fresh engine for each test, builds the scene objects the board needs, and keeps a log
// of bus events and played sounds stamped with their frame. A test calls BuildHome once after
// setup, then moves time on with Step or Swipe; listeners and the sound connection append to the
// log while a frame runs, and tests filter it by name. Teardown drops those listeners before the
// runner and the services they were made on.
struct Happening {
    std::string what;  // "StartNewLevel", "HasMove", "ShowResult", "sound"
    int64_t frame;
    int value;  // levelStart, isWin; 0 otherwise
    // Name of the game object holding the audio source; empty for bus events.
    std::string clip;
};

class GameplayFixture : public ::testing::Test {
protected:
    // The key the listeners are added under; teardown removes them by the same key.
    static constexpr int kListener = 0x5e57;

    void SetUp() override {
        // Created first and released last, around everything else the fixture sets up.
        services = std::make_unique<sw::Services>();
        // Log lines reach stderr when the variable exists at all, even with an empty value.
        sw::Log::SetStderr(getenv("SW_TEST_LOG") != nullptr);
        runner = std::make_unique<sw::headless::HeadlessRunner>();
        sw::Resources::SetRoot(STACKWAY_FIXTURES_DIR "/gameplay");
        RegisterGameComponents();
        // Preferences live in memory and are new for each setup, so progress saved by one test
        // does not reach the next.
        prefs = std::make_shared<sw::MemoryPrefsBackend>();
        sw::PreferenceStore::SetBackend(prefs);
        // A fixed seed makes the engine's random draws repeat from run to run.
        sw::Random::InitState(7);
        auto bus = Tarn::EventDispatcher::Instance();
        bus->AddListener<EventKey::StartNewLevel>(
            kListener, std::function<void(EventKey::StartNewLevel)>(
                           [this](EventKey::StartNewLevel e) { Note("StartNewLevel", e.levelStart); }));
        bus->AddListener<EventKey::HasMove>(kListener, std::function<void()>([this] { Note("HasMove", 0); }));
        bus->AddListener<EventKey::ShowResult>(
            kListener, std::function<void(EventKey::ShowResult)>(
                           [this](EventKey::ShowResult e) { Note("ShowResult", e.isWin ? 1 : 0); }));
        // Hears every source that plays. The record takes the object's name, so Sounds("Clap")
        // relies on the names given in BuildHome.
        sounds = sw::AudioSource::onPlay().Connect([this](const sw::AudioSource& s) {
            happenings.push_back({"sound", Frame(), 0, s.gameObject()->Name()});
        });
    }

    void TearDown() override {
        auto bus = Tarn::EventDispatcher::Instance();
        // The handlers capture this fixture, so they must be gone before it is.
        bus->RemoveListener<EventKey::StartNewLevel>(kListener);
        bus->RemoveListener<EventKey::HasMove>(kListener);
        bus->RemoveListener<EventKey::ShowResult>(kListener);
        sounds.Reset();
        runner.reset();
        services.reset();
    }

    // The home scene's gameplay objects; GameManager spawns `level` at its Start (next frame).
    void BuildHome(int level) {
        // Has to be set before the step at the end, because the controller reads the unlocked
        // level at its Start.
        PlayerData::SetLevelUnlock(level);
        auto& scene = sw::Engine::Current().activeScene();
        scene.CreateGameObject("ResourcesData")->AddComponent<ResourcesData>();
        auto* soundObj = scene.CreateGameObject("SoundManager");
        sound = soundObj->AddComponent<SoundManager>();
        sw::Handle<sw::AudioSource>* slots[] = {&sound->themeSound, &sound->buttonSound, &sound->placeSound,
                                                &sound->clapSound,  &sound->winSound,    &sound->unlockSound,
                                                &sound->loseSound,  &sound->coinSound};
        // Runs parallel to the slots above: entry i names the source stored in slot i. A new sound
        // needs an entry in both, at the same place, and a higher loop bound.
        const char* names[] = {"Theme", "Button", "Place", "Clap", "Win", "Unlock", "Lose", "Coin"};
        for (int i = 0; i < 8; ++i)
            *slots[i] =
                scene.CreateGameObject(names[i], soundObj->transform())->AddComponent<sw::AudioSource>();
        counter = scene.CreateGameObject("MoveCounter")->AddComponent<sw::Text>();
        hint = scene.CreateGameObject("TutMove");
        gm = scene.CreateGameObject("GameManager")->AddComponent<GameManager>();
        // Settings can still be filled in after AddComponent, since Start does not run until the
        // next frame.
        gm->tileTemplate = sw::Resources::Load<sw::Template>("Templates/Tile");
        gm->mateFill = sw::Resources::Load<sw::Material>("Materials/Fill");
        gm->moveTxt = counter;
        gm->tutMove = hint;
        gm->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
        auto* swipes = scene.CreateGameObject("Swipes")->AddComponent<SwipeControl>();
        // Bound by method name as text, so renaming a move method means changing it here too.
        swipes->onSwipeUp = {gm.Get(), "MoveUp"};
        swipes->onSwipeDown = {gm.Get(), "MoveDown"};
        swipes->onSwipeLeft = {gm.Get(), "MoveLeft"};
        swipes->onSwipeRight = {gm.Get(), "MoveRight"};
        Step();  // Start: the spawn
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runner->Step();
    }
    // Swipes in the next frame, through the engine's input and the swipe binding.
    void Swipe(sw::SwipeDirection d) {
        pendingSwipe = d;
        hasPending = true;
        // The hook is added once and stays on the runner; later swipes only set the pending
        // direction.
        if (!hookAdded) {
            runner->AddBeforeFrame([this](double) {
                if (hasPending) sw::Input::Swipe(pendingSwipe);
                // Cleared after each frame's hook, so one call sends one swipe and plain steps
                // send none.
                hasPending = false;
            });
            hookAdded = true;
        }
        // The swipe has been handled when this returns, so a test can check its effects at once.
        Step();
    }
    // Steps until the move ends; returns the frames it took (fails after 5 s).
    int StepUntilMoveEnds() {
        int n = 0;
        // The cap of 300 frames is 5 s at 60 frames a second and keeps a move that never ends from
        // hanging the test. With no move running the result is 0.
        while (gm->IsMove() && n < 300) {
            Step();
            ++n;
        }
        EXPECT_FALSE(gm->IsMove());
        return n;
    }

    // A record made while frames() is still 41 gets 42, which is what frames() returns once that
    // step is done. Tests can therefore subtract a frame count taken after a step from a record's
    // frame.
    int64_t Frame() const { return runner->frames() + 1; }  // records are made while the next frame runs
    void Note(const char* what, int value) { happenings.push_back({what, Frame(), value, {}}); }
    // Returns copies in the order recorded; what happens later does not show up in a list already
    // taken.
    std::vector<Happening> Named(const std::string& what) const {
        std::vector<Happening> out;
        for (auto& h : happenings)
            if (h.what == what) out.push_back(h);
        return out;
    }
    int Sounds(const std::string& clip) const {
        int n = 0;
        for (auto& h : happenings) n += h.what == "sound" && h.clip == clip;
        return n;
    }
    // Read from the controller on each call, so after a new spawn it gives the current avatar.
    Player* Avatar() const { return gm->player.Get(); }

    std::unique_ptr<sw::Services> services;  // fresh for each SetUp, gone after TearDown
    std::unique_ptr<sw::headless::HeadlessRunner> runner;
    std::shared_ptr<sw::MemoryPrefsBackend> prefs;
    sw::Handle<GameManager> gm;
    sw::Handle<SoundManager> sound;
    sw::Handle<sw::Text> counter;
    sw::Handle<sw::GameObject> hint;
    std::vector<Happening> happenings;
    // Declared after the log it writes to, so it is destroyed before it.
    sw::ScopedConnection sounds;
    sw::SwipeDirection pendingSwipe = sw::SwipeDirection::Up;
    bool hasPending = false, hookAdded = false;
};
