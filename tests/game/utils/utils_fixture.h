// An engine on a fixed step, the fixture templates of tests/fixtures/utils, and
// the log lines each case wrote.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/resources/resources.h"
#include "game/utils/utility_components.h"

class UtilsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sw::Log::SetStderr(getenv("SW_TEST_LOG") != nullptr);
        sink = sw::Log::onLine().Connect([this](sw::LogLevel l, const std::string& m) {
            lines.push_back({l, m});
        });
        sw::Resources::SetRoot(STACKWAY_FIXTURES_DIR "/utils");
        RegisterUtilityComponents();
    }
    void TearDown() override { sink.Reset(); }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0 / 60);
    }
    // Log lines of `level` that contain `text`.
    int Logged(sw::LogLevel level, const std::string& text) const {
        int n = 0;
        for (auto& [l, m] : lines) n += l == level && m.find(text) != std::string::npos;
        return n;
    }

    sw::Services services;  // fresh for each test, and outlives the engine
    sw::Engine engine;
    std::vector<std::pair<sw::LogLevel, std::string>> lines;
    sw::ScopedConnection sink;
};
