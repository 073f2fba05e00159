// Screens on the headless fixed-step engine: the fixture panel templates of
// tests/fixtures/ui/UI, test panel types registered beside the game's, the
// sound player with a button source, and a record of what the log and the
// sounds said.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui.h"
#include "game/assembly/game_start.h"
#include "game/shell/sound_manager.h"
#include "game/shop/shop_panel.h"
#include "game/ui/button_base.h"
#include "game/ui/hud_panels.h"
#include "game/ui/hud_system.h"
#include "game/ui/ui_panels.h"
#include "platform/headless/runner.h"

// Panels and a manager that only the tests know.
class PanelA : public Panel {
    SW_COMPONENT(PanelA)
};
class PanelB : public Panel {
    SW_COMPONENT(PanelB)
};
class Sealed : public Panel {  // its template refuses the back request
    SW_COMPONENT(Sealed)
};
class Bare : public Panel {  // its template lacks the component
    SW_COMPONENT(Bare)
};
class Missing : public Panel {  // no template at all
    SW_COMPONENT(Missing)
};
namespace elsewhere {
class PanelA : public Panel {  // same class name, another namespace
    SW_COMPONENT(PanelA)
};
}  // namespace elsewhere
class TestPanels : public UIPanels<TestPanels> {
    SW_COMPONENT(TestPanels)
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        services = std::make_unique<sw::Services>();
        errors.clear();
        said.clear();
        sw::Log::SetStderr(getenv("SW_TEST_LOG") != nullptr);
        runner = std::make_unique<sw::headless::HeadlessRunner>();
        sw::Resources::SetRoot(STACKWAY_FIXTURES_DIR "/ui");
        RegisterGameComponents();
        sw::ComponentRegistry::Register<PanelA>().Field("physicBackEnable", &Panel::physicBackEnable);
        sw::ComponentRegistry::Register<PanelB>();
        sw::ComponentRegistry::Register<Sealed>().Field("physicBackEnable", &Panel::physicBackEnable);
        sw::ComponentRegistry::Register<Bare>();
        sw::ComponentRegistry::Register<TestPanels>();
        sw::PreferenceStore::SetBackend(std::make_shared<sw::MemoryPrefsBackend>());
        logSink = sw::Log::onLine().Connect([this](sw::LogLevel level, const std::string& m) {
            if (level != sw::LogLevel::Info) errors.push_back(m);
        });
        sounds = sw::AudioSource::onPlay().Connect(
            [this](const sw::AudioSource& s) { said.push_back("sound:" + s.gameObject()->Name()); });
    }
    void TearDown() override {
        sounds.Reset();
        logSink.Reset();
        runner.reset();
        services.reset();
    }

    // A fresh engine and fixture, for each row of a table.
    void Restart() {
        TearDown();
        SetUp();
    }

    sw::Scene& scene() { return sw::Engine::Current().activeScene(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runner->Step();
    }
    // The sound player with its button source, as the home scene has it.
    void AddSoundPlayer() {
        auto* go = scene().CreateGameObject("SoundManager");
        auto* sound = go->AddComponent<SoundManager>();
        sound->buttonSound =
            scene().CreateGameObject("Button", go->transform())->AddComponent<sw::AudioSource>();
    }
    // Names of the manager's children, in sibling (draw) order, with "-" for inactive ones.
    static std::string Children(const sw::GameObject& manager) {
        std::string out;
        for (auto* child : manager.transform()->children()) {
            if (!out.empty()) out += ' ';
            out += (child->gameObject()->activeSelf() ? "" : "-") + child->gameObject()->Name();
        }
        return out;
    }
    // The stack bottom to top by class name.
    static std::string Stack(const PanelStack& stack) {
        std::string out;
        for (auto& h : stack.activing) {
            if (!out.empty()) out += ' ';
            out += h ? h->TypeName() : "(gone)";
        }
        return out;
    }

    std::unique_ptr<sw::Services> services;  // fresh for each SetUp, gone after TearDown
    std::unique_ptr<sw::headless::HeadlessRunner> runner;
    std::vector<std::string> errors;  // warnings and errors logged
    std::vector<std::string> said;    // sounds asked for, and what tests note
    sw::ScopedConnection logSink, sounds;
};
