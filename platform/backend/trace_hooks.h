// Connects a Trace to everything a run does: bus events with their fields,
// preference writes, log lines, sounds asked for, level spawns and moves,
// panels shown and hidden, dead ends and hints shown, every UI click that fired (the clicked
// object's path) and where the keys put the focus ring. Bus events through the bus, the rest through the
// engine's signals; all of it is disconnected when the object goes. One at a time (the bus identity is
// shared).
#pragma once
#include "engine/core/signal.h"
#include "game/assembly/game_watch.h"
#include "platform/backend/trace.h"

namespace sw {

class TraceHooks {
public:
    explicit TraceHooks(Trace& trace);
    ~TraceHooks();
    TraceHooks(const TraceHooks&) = delete;
    TraceHooks& operator=(const TraceHooks&) = delete;

private:
    Trace& trace_;
    GameWatch game_;
    ScopedConnection connections_[5];
};

}  // namespace sw
