// The boot object's ads preload and the analytics start-up.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "game/ads/ads_manager.h"
#include "game/shell/analytics_manager.h"
#include "game/shell/bootstrap.h"
#include "sdk/admediation/admediation.h"
#include "sdk/analytics/analytics.h"

namespace {

// Gives each test a fresh engine with preferences held in memory, and collects the error lines
// logged meanwhile. The ads and analytics services are static and outlive the engine, so TearDown
// has to reset them for the next test.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        sw::Log::SetStderr(false);
        // Keeps error lines only. The handler captures the fixture, so TearDown drops the
        // connection.
        sink = sw::Log::onLine().Connect([this](sw::LogLevel level, const std::string& m) {
            if (level == sw::LogLevel::Error) errors.push_back(m);
        });
        // Set before the engine exists, so whatever runs in it finds the memory backend.
        sw::PreferenceStore::SetBackend(std::make_shared<sw::MemoryPrefsBackend>());
        engine = std::make_unique<sw::Engine>();
    }
    void TearDown() override {
        // The scene's objects go first, while the services they use are still running.
        engine.reset();
        sw::admediation::AdMediation::Shutdown();
        sw::analytics::Analytics::Shutdown();
        // A static pointer into the destroyed scene; left set, it would dangle and keep the next
        // test's first manager from becoming the instance.
        AnalyticsManager::Instance = nullptr;
        sink.Reset();
        sw::Log::SetStderr(true);
    }
    // A boot object whose preloadAds is set before it wakes.
    Bootstrap* Boot(bool preload) {
        sw::GameObject* go = engine->activeScene().CreateGameObject("Boot");
        // Adding the component to an active object would wake it at once, before preloadAds is
        // assigned.
        go->SetActive(false);
        Bootstrap* b = go->AddComponent<Bootstrap>();
        b->preloadAds = preload;
        go->SetActive(true);
        return b;
    }
    AnalyticsManager* Analytics() {
        return engine->activeScene().CreateGameObject("Analytics")->AddComponent<AnalyticsManager>();
    }

    std::unique_ptr<sw::Engine> engine;
    std::vector<std::string> errors;
    sw::ScopedConnection sink;
};

TEST_F(Shell, TheBootStartsTheFacadeUnderItself) {
    Bootstrap* boot = Boot(true);
    // Has to come before Instance(), which would itself create a missing facade and hide a boot
    // that started none.
    ASSERT_TRUE(AdsManager::Initialized());
    EXPECT_EQ(AdsManager::Instance()->transform()->parent(), boot->transform());
    EXPECT_TRUE(sw::admediation::AdMediation::initialized());
    EXPECT_TRUE(boot->gameObject()->dontDestroyOnLoad());
}

TEST_F(Shell, WithoutPreloadTheFacadeWaitsForItsFirstRead) {
    Boot(false);
    EXPECT_FALSE(AdsManager::Initialized());
    EXPECT_FALSE(sw::admediation::AdMediation::initialized());
    // Called for its side effect: this first read creates the facade and starts the ads service.
    AdsManager::Instance();
    EXPECT_TRUE(sw::admediation::AdMediation::initialized());
}

TEST_F(Shell, AFacadeThatExistsIsOnlyMovedUnderTheBoot) {
    AdsManager* before = AdsManager::Instance();
    Bootstrap* boot = Boot(true);
    EXPECT_EQ(AdsManager::Instance(), before);
    EXPECT_EQ(before->transform()->parent(), boot->transform());
    // The existing facade is not found either, because it now hangs under the boot object, which
    // is kept outside the active scene.
    EXPECT_EQ(engine->activeScene().FindObjectOfType<AdsManager>(), nullptr) << "no second facade";
}

// The first manager stays the instance, yet the second is neither destroyed nor idle: it also
// survives scene loads and logs its own event, hence two entries.
TEST_F(Shell, AnAvailableCheckLogsOneLevelStartEventThenMakesTheDefaultApp) {
    sw::analytics::Analytics::Configure({});
    AnalyticsManager* first = Analytics();
    AnalyticsManager* second = Analytics();
    engine->Frame(1.0 / 60);               // Start: the checks begin
    // The checks finish in the background, so reading the events before this wait would be a race.
    // The log and the default app can still be queried after the shutdown.
    sw::analytics::Analytics::Shutdown();  // waits for them
    EXPECT_EQ(AnalyticsManager::Instance, first);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->gameObject()->dontDestroyOnLoad());
    EXPECT_TRUE(second->gameObject()->dontDestroyOnLoad());
    EXPECT_EQ(sw::analytics::Analytics::LoggedEvents(),
              (std::vector<std::string>{"level_start", "level_start"}))
        << "each manager runs its own check";
    EXPECT_TRUE(sw::analytics::Analytics::HasDefaultInstance());
    EXPECT_TRUE(errors.empty());
}

// With any status but an available one, here Outdated, the manager stops after the error line: no
// event and no default app.
TEST_F(Shell, AFailedCheckLogsOneErrorLineEndingInTheStatusAndNoEvent) {
    sw::analytics::Settings s;
    s.checkResult = sw::analytics::DependencyStatus::Outdated;
    sw::analytics::Analytics::Configure(s);
    Analytics();
    engine->Frame(1.0 / 60);
    sw::analytics::Analytics::Shutdown();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].ends_with(": Outdated")) << errors[0];
    EXPECT_TRUE(sw::analytics::Analytics::LoggedEvents().empty());
    EXPECT_FALSE(sw::analytics::Analytics::HasDefaultInstance());
}

}  // namespace
