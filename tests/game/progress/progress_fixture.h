// Shared by the progress tests: a fresh engine and an empty in-memory
// preference store per test, captured log lines, and an emptied bus after.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/prefs/preference_store.h"
#include "game/framework/event_dispatcher.h"
#include "game/framework/event_key.h"

namespace progresstest {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        services = std::make_unique<sw::Services>();
        sw::Log::SetStderr(false);
        sink = sw::Log::onLine().Connect(
            [this](sw::LogLevel l, const std::string& m) { lines.emplace_back(l, m); });
        engine = std::make_unique<sw::Engine>();
        engine->SetSceneBuilder(1, "Home", [](sw::Scene&) {});
        prefs = std::make_shared<sw::MemoryPrefsBackend>();
        sw::PreferenceStore::SetBackend(prefs);
    }
    void TearDown() override {
        engine.reset();
        Tarn::EventDispatcher::Instance()->Dispose();
        sink.Reset();
        services.reset();
    }
    int Count(sw::LogLevel level, const std::string& text) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), std::make_pair(level, text)));
    }
    int CountLevel(sw::LogLevel level) const {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](auto& l) { return l.first == level; }));
    }
    // The stored value of a key, as the backend holds it.
    template <class V>
    V Stored(const std::string& key) const {
        auto it = prefs->values.find(key);
        return it != prefs->values.end() && std::holds_alternative<V>(it->second) ? std::get<V>(it->second)
                                                                                  : V{};
    }

    std::vector<std::pair<sw::LogLevel, std::string>> lines;
    std::unique_ptr<sw::Services> services;  // fresh for each SetUp, gone after TearDown
    std::unique_ptr<sw::Engine> engine;
    std::shared_ptr<sw::MemoryPrefsBackend> prefs;

private:
    sw::ScopedConnection sink;
};

// Every balance `CoinChange` publishes while it lives, in order.
class CoinChangeLog {
public:
    CoinChangeLog() {
        Tarn::EventDispatcher::Instance()->AddListener<EventKey::CoinChange>(
            Tarn::ListenerIdentity::Of(this, &tag_),
            [this](EventKey::CoinChange e) { published.push_back(e.numberChange); });
    }
    ~CoinChangeLog() {
        Tarn::EventDispatcher::Instance()->RemoveListener<EventKey::CoinChange>(
            Tarn::ListenerIdentity::Of(this, &tag_));
    }
    CoinChangeLog(const CoinChangeLog&) = delete;
    CoinChangeLog& operator=(const CoinChangeLog&) = delete;

    std::vector<int> published;

private:
    static inline const int tag_ = 0;
};

}  // namespace progresstest
