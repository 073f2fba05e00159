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

// The browser has no threads: its searches always run in slices, and its build keeps no worker.
bool Sliced(const SearchSettings& s) {
#ifdef __EMSCRIPTEN__
    (void)s;
    return true;
#else
    return s.mode == SearchSettings::Mode::Slices;
#endif
}

SolveOptions Options(size_t maxStates) {
    SolveOptions o;
    o.maxStates = maxStates;
    // Stops at the first win found; the search is breadth first, so that win is also a shortest
    // one.
    o.firstWin = true;
    return o;
}
}  // namespace

BoardSearch::BoardSearch(SearchSettings s) : settings(s) {}

BoardSearch::~BoardSearch() {
    // The thread is created by the first Start in thread mode; without one there is nothing to
    // stop.
    if (!worker.joinable()) return;
    {
        std::lock_guard<std::mutex> g(lock);
        quit = true;
        // Makes a running search give up after its current batch, so join does not wait for the
        // whole search.
        generation.fetch_add(1);
    }
    wake.notify_one();
    worker.join();
}

SearchAnswer BoardSearch::AnswerOf(const SolveResult& r) {
    SearchAnswer a;
    a.states = r.states;
    // A search that gave up or was given an invalid board falls through both tests and stays
    // Unknown; DeadEnd needs a proof that no win exists.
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
    if (Sliced(settings)) {
        if (sliced)
            sliced->Restart(board, Options(settings.maxStates));
        else
            sliced = std::make_unique<Search>(board, Options(settings.maxStates));
        slicing = true;
        return;
    }
    {
        // A job the worker has not yet taken is overwritten, so only the latest question gets
        // searched.
        std::lock_guard<std::mutex> g(lock);
        job = board;  // assigned, not rebuilt: the tiles keep their memory
        hasJob = true;
        generation.fetch_add(1);
    }
    // Started after the job is stored: a worker that reaches its wait late still sees hasJob, so a
    // missed notify does no harm.
    if (!worker.joinable()) worker = std::thread([this] { Work(); });
    wake.notify_one();
}

void BoardSearch::Cancel() {
    asked = false;
    answer.reset();
    slicing = false;
    if (!worker.joinable()) return;
    std::lock_guard<std::mutex> g(lock);
    hasJob = false;
    // Stops a search under way and keeps its result from being filed.
    generation.fetch_add(1);
}

bool BoardSearch::Poll() {
    if (!asked || answer) return false;
    if (Sliced(settings)) {
        if (!slicing) return false;
        const auto start = std::chrono::steady_clock::now();
        const auto budget = std::chrono::duration<double>(settings.sliceSeconds);
        for (size_t spent = 0; spent < settings.sliceStates; spent += kCheckEvery) {
            // The last batch is cut to fit the slice: 1,200 states run as 512, 512 and 176.
            if (sliced->Step(std::min(kCheckEvery, settings.sliceStates - spent))) {
                answer = AnswerOf(sliced->Result());
                slicing = false;  // the search stays, with its memory, for the next question
                return true;
            }
            // Checked after a batch, so even a tiny time budget makes progress on each call.
            if (settings.sliceSeconds > 0 && std::chrono::steady_clock::now() - start >= budget) break;
        }
        return false;
    }
    std::lock_guard<std::mutex> g(lock);
    // An answer filed under an older generation is left unread.
    if (!done || doneGeneration != generation.load()) return false;
    answer = done;
    done.reset();
    return true;
}

void BoardSearch::Work() {
    std::unique_lock<std::mutex> g(lock);
    BoardState board;
    std::unique_ptr<Search> kept;
    for (;;) {
        wake.wait(g, [this] { return quit || hasJob; });
        if (quit) return;
        // Read under the same lock as the job, so the number belongs to the board copied next.
        const std::uint64_t mine = generation.load();
        board = job;
        hasJob = false;
        // The search runs unlocked on its own copy, so Start, Cancel and Poll need not wait for it
        // to end.
        g.unlock();
        if (kept)
            kept->Restart(board, Options(settings.maxStates));
        else
            kept = std::make_unique<Search>(board, Options(settings.maxStates));
        Search& search = *kept;
        bool finished = false;
        while (!(finished = search.Step(kCheckEvery)) && generation.load() == mine) {
        }
        // The generation is compared again under the lock, because a Start or Cancel may come
        // between the loop's last check and this point.
        g.lock();
        // A newer question (or none) makes this answer worthless.
        if (finished && generation.load() == mine) {
            done = AnswerOf(search.Result());
            doneGeneration = mine;
        }
    }
}

}  // namespace sw::rules
