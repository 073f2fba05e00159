// A narrow window on the board for tools that watch a run (the headless trace,
// benchmarks): which template a spawn loaded and, for each accepted move, how
// far it goes and what the stack and the counter did on the way, so a run can be
// checked against the rules step by step. The game never reads it; both
// callbacks may be empty.
#pragma once
#include <functional>
#include <vector>

#include "game/gameplay/rules/board_rules.h"

namespace gameplay {

struct MoveRecord {
    sw::rules::Direction direction = sw::rules::Direction::Up;
    int steps = 0;
    std::vector<int> stacks;   // the stack after each step, one per step (-1 on a losing tile)
    std::vector<int> counter;  // every value the counter showed, in order
};

struct BoardObserver {
    std::function<void(int level, int templateNumber)> onSpawn;
    std::function<void(const MoveRecord& move)> onMove;

    void Spawn(int level, int templateNumber) const {
        if (onSpawn) onSpawn(level, templateNumber);
    }
    void Move(const MoveRecord& move) const {
        if (onMove) onMove(move);
    }
};

// The one observer of the process; replace its callbacks to watch, clear them to stop.
inline BoardObserver& Observer() {
    static BoardObserver observer;
    return observer;
}

}  // namespace gameplay
