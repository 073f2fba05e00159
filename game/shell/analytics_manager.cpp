// Analytics start-up.
#include "game/shell/analytics_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "sdk/analytics/analytics.h"

// Keeps the first component as Instance, carries its object across scene loads, and starts the
// SDK's dependency check from Start.
void AnalyticsManager::Awake() {
    if (!Instance) Instance = this;
    sw::DontDestroyOnLoad(gameObject());
}

void AnalyticsManager::Start() {
    // The continuation captures nothing, so it may run after this component is destroyed.
    sw::analytics::Analytics::CheckAndFixDependenciesAsync()->ContinueWith(
        [](sw::analytics::DependencyStatus status) {
            if (status == sw::analytics::DependencyStatus::Available) {
                sw::analytics::Analytics::LogEvent(sw::analytics::kEventLevelStart);
                sw::analytics::Analytics::DefaultInstance();
            } else {
                sw::Log::Error("Could not resolve all analytics dependencies: {0}",
                               sw::analytics::DependencyStatusName(status));
            }
        });
}

// Not kept past its object: a dangling Instance would outlive the component.
void AnalyticsManager::OnDestroy() {
    // The comparison matters when a later component is destroyed: the first one stays registered.
    if (Instance == this) Instance = nullptr;
}
