// Breadth-first solver over board states, running the real MoveRules on a copy
// of the board with a presenter that does nothing. A state is the avatar's tile
// and the set of filled tiles; the stack and the pick-ups taken follow from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/gameplay/rules/board_rules.h"

namespace sw::rules {

inline constexpr int kMaxSolverTiles = 256;

struct SolveOptions {
    size_t maxStates = 3'000'000;  // give up beyond this many distinct states
};

struct SolveResult {
    enum class Status { Solved, Unsolvable, GaveUp, Invalid };
    Status status = Status::Invalid;
    std::string reason;                       // why not solved, in plain words
    std::vector<rules::Direction> solution;   // a shortest winning sequence
    size_t states = 0;                        // distinct reachable states (the start and won ones included)
    size_t deadStates = 0;                    // reachable states from which no win is reachable
    size_t lossMoves = 0;                     // moves (state, direction) that lose
    double shortestCount = 0;                 // distinct shortest winning sequences
    int maxStack = 0;                         // the largest stack any reachable play shows
    double DeadShare() const { return states ? static_cast<double>(deadStates) / states : 0; }
};

// Explores every state reachable from `start` (a freshly spawned board). Reasons
// found before searching: a starting cell without a tile, too few cubes in the
// level, a tile that no slide crosses.
SolveResult Solve(const rules::BoardState& start, const SolveOptions& options = {});

// Plays `moves` with the rules; returns "won", "lost at move N", or "not finished".
std::string Replay(rules::BoardState board, const std::vector<rules::Direction>& moves);

std::string SolutionText(const std::vector<rules::Direction>& moves);  // "U R D"

}  // namespace sw::rules
