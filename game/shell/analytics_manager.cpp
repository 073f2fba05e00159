// Analytics start-up.
#include "game/shell/analytics_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "sdk/analytics/analytics.h"

void AnalyticsManager::Awake() {
    if (!Instance) Instance = this;
    sw::DontDestroyOnLoad(gameObject());
}

void AnalyticsManager::Start() {
    analytics::Analytics::CheckAndFixDependenciesAsync()->ContinueWith([](analytics::DependencyStatus status) {
        if (status == analytics::DependencyStatus::Available) {
            analytics::Analytics::LogEvent(analytics::kEventLevelStart);
            analytics::Analytics::DefaultInstance();
        } else {
            sw::Log::Error("Could not resolve all analytics dependencies: {0}", analytics::DependencyStatusName(status));
        }
    });
}

// Not kept past its object: a dangling Instance would outlive the component.
void AnalyticsManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}
