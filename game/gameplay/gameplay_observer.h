// A narrow window on the board for tools that watch a run (the trace,
// benchmarks): which template a spawn loaded and, for each accepted move, how
// far it goes and what the stack and the counter did on the way, so a run can be
// checked against the rules step by step; and the dead ends and hints the
// player was shown. The game never listens; these are
// engine-style signals, not bus events.
#pragma once
#include <vector>

#include "engine/core/services.h"
#include "engine/core/signal.h"
#include "game/gameplay/rules/board_rules.h"

struct MoveRecord {
    sw::rules::Direction direction = sw::rules::Direction::Up;
    int steps = 0;
    std::vector<int> stacks;   // the stack after each step, one per step (-1 on a losing tile)
    std::vector<int> counter;  // every value the counter showed, in order
};

struct BoardSignals {
    sw::Signal<int /*level*/, int /*templateNumber*/> spawned;
    // Recorded only while someone listens.
    sw::Signal<const MoveRecord&> moved;
    // The board can no longer be won (once per move that makes it so).
    sw::Signal<> deadEnd;
    // A hint was shown: the next move of a shortest win.
    sw::Signal<sw::rules::Direction> hinted;
};

// The set of the current services (one per run, or per test fixture).
inline BoardSignals& BoardWatch() {
    return sw::Services::Current().Get<BoardSignals>();
}
