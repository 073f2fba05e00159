// What a backend may watch of a running game, as trace-ready records: every
// event published on the game's bus with its fields, board spawns, moves, dead
// ends and hints, panels shown and hidden. The trace, the autoplay bot and the explorer see the
// game's happenings only through this.
#pragma once
#include <cstdint>

#include "engine/core/signal.h"
#include "engine/io/json.h"

class GameWatch {
public:
    enum What : unsigned { Events = 1, Board = 2, Panels = 4, All = 7 };
    // `type` is the record's kind ("event", "spawn", "move", "dead_end", "hint", "panel"); `fields` as the
    // trace writes them.
    using Record = sw::Callback<void(const char* type, const sw::Json& fields)>;

    // Bus events are heard under `listener`, an identity no game listener uses and no
    // other watch shares; made before the game's components, the watch hears each event
    // first. Moves are recorded only while a watch of Board exists.
    GameWatch(int32_t listener, unsigned what, Record record);
    ~GameWatch();
    GameWatch(const GameWatch&) = delete;
    GameWatch& operator=(const GameWatch&) = delete;

private:
    struct RecordEvent;
    int32_t listener_;
    unsigned what_;
    Record record_;
    sw::ScopedConnection spawned_, moved_, deadEnd_, hinted_, panels_;
};
