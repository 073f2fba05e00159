// Breadth-first solver over board states, running the real MoveRules on a copy
// of the board with a presenter that does nothing. A state is the avatar's tile
// and the set of filled tiles; the stack and the pick-ups taken follow from it.
// The level tool proves levels with it; the game asks it for hints and dead ends
// from any board at rest, a slice at a time (Search) so no frame waits on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gameplay/rules/board_rules.h"

namespace sw::rules {

inline constexpr int kMaxSolverTiles = 256;

struct SolveOptions {
    size_t maxStates = 3'000'000;  // give up beyond this many distinct states
    // Stop at the first win found, which is a shortest one; states, deadStates,
    // lossMoves and shortestCount then count only what was searched.
    bool firstWin = false;
};

struct SolveResult {
    enum class Status { Solved, Unsolvable, GaveUp, Invalid };
    Status status = Status::Invalid;
    std::string reason;               // why not solved, in plain words
    std::vector<Direction> solution;  // a shortest winning sequence
    size_t states = 0;                // distinct reachable states (the start and won ones included)
    size_t deadStates = 0;            // reachable states from which no win is reachable
    size_t lossMoves = 0;             // moves (state, direction) that lose
    double shortestCount = 0;         // distinct shortest winning sequences
    int maxStack = 0;                 // the largest stack any reachable play shows
    double DeadShare() const { return states ? static_cast<double>(deadStates) / states : 0; }
};

// A search that runs in steps: each Step expands up to `nodes` more states, so a
// caller can spread it over frames or stop it between steps. Not thread-safe;
// one thread at a time may step it.
class Search {
public:
    explicit Search(const BoardState& start, const SolveOptions& options = {});
    ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // Starts over from `start`, as a new Search would, keeping the memory the
    // searches before it grew: a search after every move allocates little or nothing.
    void Restart(const BoardState& start, const SolveOptions& options = {});
    // True once the answer is known (at once when the board is refused before searching).
    bool Step(size_t nodes);
    bool Done() const;
    // Final once Done.
    const SolveResult& Result() const;
    // Bytes the search holds now: its states, their edges and the look-up table.
    size_t MemoryBytes() const;
    // After a full search (not firstWin) has ended: every non-winning state it
    // reached, as a board at rest, and whether a win is still reachable from it.
    void ForEachState(const std::function<void(const BoardState&, bool winnable)>& visit) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Explores every state reachable from `start` (a board at rest). Reasons
// found before searching: a starting cell without a tile, too few cubes in the
// level, a tile that no slide crosses.
SolveResult Solve(const BoardState& start, const SolveOptions& options = {});

// Plays one move on `board`, presenting nothing, and lets it come to rest.
void PlayMove(BoardState& board, Direction d);

// Plays `moves` with the rules; returns "won", "lost at move N", or "not finished".
std::string Replay(BoardState board, const std::vector<Direction>& moves);

std::string SolutionText(const std::vector<Direction>& moves);  // "U R D"

}  // namespace sw::rules
