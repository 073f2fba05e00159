// A narrow window on the board for tools that watch a run (the headless trace,
// benchmarks): which template a spawn loaded and how far each accepted move
// goes. The game never reads it; both callbacks may be empty.
#pragma once
#include <functional>

#include "game/gameplay/rules/board_rules.h"

namespace gameplay {

struct BoardObserver {
    std::function<void(int level, int templateNumber)> onSpawn;
    std::function<void(sw::rules::Direction direction, int steps)> onMove;

    void Spawn(int level, int templateNumber) const {
        if (onSpawn) onSpawn(level, templateNumber);
    }
    void Move(sw::rules::Direction direction, int steps) const {
        if (onMove) onMove(direction, steps);
    }
};

// The one observer of the process; replace its callbacks to watch, clear them to stop.
inline BoardObserver& Observer() {
    static BoardObserver observer;
    return observer;
}

}  // namespace gameplay
