// Shared by the framework tests: a fresh engine per test, captured log lines,
// and a bus emptied after each test (the dispatcher lives for the process).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/framework/event_dispatcher.h"

namespace fwtest {

class LogCapture {
public:
    LogCapture() {
        sw::Log::SetStderr(false);
        id = sw::Log::onLine().Connect(
            [this](sw::LogLevel l, const std::string& m) { lines.emplace_back(l, m); });
    }
    ~LogCapture() {
        id.Reset();
        sw::Log::SetStderr(true);
    }
    int Count(sw::LogLevel level, const std::string& text) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), std::make_pair(level, text)));
    }
    std::vector<std::pair<sw::LogLevel, std::string>> lines;

private:
    sw::ScopedConnection id;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<sw::Engine>();
        engine->SetSceneBuilder(1, "Home", [](sw::Scene&) {});
    }
    void TearDown() override {
        engine.reset();
        Tarn::EventDispatcher::Instance()->Dispose();
    }
    sw::GameObject* NewObject(const std::string& name) {
        return engine->activeScene().CreateGameObject(name);
    }

    LogCapture log;
    std::unique_ptr<sw::Engine> engine;
};

}  // namespace fwtest
