// Starts the analytics SDK once per run: checks its dependencies and, when they
// are available, records the level-start event. The check completes on a thread
// of the SDK's choosing; the continuation touches only the SDK and the log.
#pragma once
#include "engine/core/component.h"

class AnalyticsManager : public sw::Behaviour {
    SW_COMPONENT(AnalyticsManager)
public:
    // The first AnalyticsManager created; a later one neither replaces it nor goes.
    static inline AnalyticsManager* Instance = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
