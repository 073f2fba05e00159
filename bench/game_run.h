// The real home scene on one level, past the logo and the spawn, for the frame
// benchmarks; a swipe set here is fed at the next step.
#pragma once
#include <memory>

#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/resources/resources.h"
#include "game/assembly/game_start.h"
#include "game/progress/player_data.h"
#include "platform/headless/runner.h"
#include "sdk/admediation/admediation.h"
#include "sdk/analytics/analytics.h"

struct GameRun {
    std::unique_ptr<sw::headless::HeadlessRunner> runner;
    bool swipe = false;
    sw::SwipeDirection dir = sw::SwipeDirection::Up;

    // drawn: the scenes are read into draw data every frame, as a window or the web reads them.
    explicit GameRun(int level, bool drawn = false) {
        runner = std::make_unique<sw::headless::HeadlessRunner>();
        runner->backend().receiveDrawData = drawn;
        sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
        sw::PreferenceStore::SetBackend(std::make_shared<sw::MemoryPrefsBackend>());
        sw::Random::InitState(1);
        PlayerData::SetLevelUnlock(level);
        StartGame();
        runner->AddBeforeFrame([this](double) {
            if (swipe) sw::Input::Swipe(dir);
            swipe = false;
        });
        runner->RunSeconds(1.5);  // the logo, then the spawn
    }
    // The SDK stand-ins' threads end with the run, or a benchmark of many runs runs out of threads.
    ~GameRun() {
        runner.reset();
        sw::admediation::AdMediation::Shutdown();
        sw::analytics::Analytics::Shutdown();
    }
};
