// Keeps one question answered for the board on screen: can it still be won,
// and by which next move? Each Start replaces the question (a new move cancels
// the search under way). The search runs either on a worker thread of its own
// (Poll only picks up the answer) or in slices inside Poll, for a build with
// no threads; either way a frame never waits for a whole search.
// Start, Cancel and Poll belong to one thread (the main thread).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "game/gameplay/rules/board_rules.h"
#include "game/gameplay/rules/solver.h"

namespace sw::rules {

struct SearchAnswer {
    enum class Kind : std::uint8_t { Win, DeadEnd, Unknown };
    Kind kind = Kind::Unknown;
    Direction next = Direction::Up;  // the first move of a shortest win, for Win
    int moves = 0;                   // its length
    size_t states = 0;               // states searched
};

struct SearchSettings {
    enum class Mode : std::uint8_t { Thread, Slices };
    Mode mode = Mode::Slices;
    size_t sliceStates = 20'000;  // states a slice expands at most
    double sliceSeconds = 0;      // and, when above 0, for at most this long
    // Beyond this a board counts as undecided: no notice, no hint.
    size_t maxStates = 1'500'000;
};

class BoardSearch {
public:
    explicit BoardSearch(SearchSettings settings = {});
    ~BoardSearch();
    BoardSearch(const BoardSearch&) = delete;
    BoardSearch& operator=(const BoardSearch&) = delete;

    // Asks about `board` (at rest), dropping the question before it.
    void Start(const BoardState& board);
    // Drops the question; Answer() stays empty until the next Start.
    void Cancel();
    // Once a frame. Runs a slice or collects the worker's answer; true on the
    // call that makes the answer known.
    bool Poll();
    bool Pending() const { return asked && !answer; }
    const std::optional<SearchAnswer>& Answer() const { return answer; }

    // The answer for a board, searched at once on the caller's thread.
    static SearchAnswer Ask(const BoardState& board, size_t maxStates);

private:
    static SearchAnswer AnswerOf(const SolveResult& r);
    void Work();

    SearchSettings settings;
    bool asked = false;
    std::optional<SearchAnswer> answer;
    std::unique_ptr<Search> sliced;  // Slices mode: the last search, kept for its memory
    bool slicing = false;            // and whether it is still under way

    // Thread mode. `generation` names the question; the worker drops a search
    // as soon as it changes and files each answer under its question.
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<std::uint64_t> generation{0};  // written under `lock`, read by the worker between steps
    BoardState job;
    bool hasJob = false;
    std::uint64_t doneGeneration = 0;
    std::optional<SearchAnswer> done;
    bool quit = false;
    std::thread worker;
};

}  // namespace sw::rules
