// Connects a Trace to everything a run does: bus events with their fields,
// preference writes, log lines, sounds asked for, level spawns and moves,
// panels shown and hidden, and every UI click that fired (the clicked
// object's path).
// RAII: the hooks are removed when the object goes. One at a time.
#pragma once
#include "game/ui/panel.h"
#include "platform/headless/trace.h"

namespace sw::headless {

class TraceHooks {
public:
    explicit TraceHooks(Trace& trace);
    ~TraceHooks();
    TraceHooks(const TraceHooks&) = delete;
    TraceHooks& operator=(const TraceHooks&) = delete;

private:
    Trace& trace_;
    int logSink_ = 0;
    int clickObserver_ = 0;
    PanelSignal::Connection panels_;
};

}  // namespace sw::headless
