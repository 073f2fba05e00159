// The board's standing question; see board_search.h.
#include "game/gameplay/rules/board_search.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace sw::rules {
namespace {
// States between two looks at the clock or at a newer question: a few hundred
// microseconds of search.
constexpr size_t kCheckEvery = 512;

SolveOptions Options(size_t maxStates) {
    SolveOptions o;
    o.maxStates = maxStates;
    o.firstWin = true;
    return o;
}
}  // namespace

BoardSearch::BoardSearch(SearchSettings s) : settings(s) {}

BoardSearch::~BoardSearch() {
    if (!worker.joinable()) return;
    {
        std::lock_guard<std::mutex> g(lock);
        quit = true;
        generation.fetch_add(1);
    }
    wake.notify_one();
    worker.join();
}

SearchAnswer BoardSearch::AnswerOf(const SolveResult& r) {
    SearchAnswer a;
    a.states = r.states;
    if (r.status == SolveResult::Status::Solved && !r.solution.empty()) {
        a.kind = SearchAnswer::Kind::Win;
        a.next = r.solution.front();
        a.moves = static_cast<int>(r.solution.size());
    } else if (r.status == SolveResult::Status::Unsolvable) {
        a.kind = SearchAnswer::Kind::DeadEnd;
    }
    return a;
}

SearchAnswer BoardSearch::Ask(const BoardState& board, size_t maxStates) {
    return AnswerOf(Solve(board, Options(maxStates)));
}

void BoardSearch::Start(const BoardState& board) {
    asked = true;
    answer.reset();
    if (settings.mode == SearchSettings::Mode::Slices) {
        sliced = std::make_unique<Search>(board, Options(settings.maxStates));
        return;
    }
    {
        std::lock_guard<std::mutex> g(lock);
        job = board;
        generation.fetch_add(1);
    }
    if (!worker.joinable()) worker = std::thread([this] { Work(); });
    wake.notify_one();
}

void BoardSearch::Cancel() {
    asked = false;
    answer.reset();
    sliced.reset();
    if (!worker.joinable()) return;
    std::lock_guard<std::mutex> g(lock);
    job.reset();
    generation.fetch_add(1);
}

bool BoardSearch::Poll() {
    if (!asked || answer) return false;
    if (settings.mode == SearchSettings::Mode::Slices) {
        const auto start = std::chrono::steady_clock::now();
        const auto budget = std::chrono::duration<double>(settings.sliceSeconds);
        for (size_t spent = 0; spent < settings.sliceStates; spent += kCheckEvery) {
            if (sliced->Step(std::min(kCheckEvery, settings.sliceStates - spent))) {
                answer = AnswerOf(sliced->Result());
                sliced.reset();
                return true;
            }
            if (settings.sliceSeconds > 0 && std::chrono::steady_clock::now() - start >= budget) break;
        }
        return false;
    }
    std::lock_guard<std::mutex> g(lock);
    if (!done || doneGeneration != generation.load()) return false;
    answer = done;
    done.reset();
    return true;
}

void BoardSearch::Work() {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
        wake.wait(g, [this] { return quit || job.has_value(); });
        if (quit) return;
        const std::uint64_t mine = generation.load();
        const BoardState board = std::move(*job);
        job.reset();
        g.unlock();
        Search search(board, Options(settings.maxStates));
        bool finished = false;
        while (!(finished = search.Step(kCheckEvery)) && generation.load() == mine) {
        }
        g.lock();
        // A newer question (or none) makes this answer worthless.
        if (finished && generation.load() == mine) {
            done = AnswerOf(search.Result());
            doneGeneration = mine;
        }
    }
}

}  // namespace sw::rules
