// Per-frame figures of the real game, headless, on shipped levels: frame time
// (median and p99) and heap allocations per frame, counted by replacing the
// global operator new (on the game's thread only: the analytics and ad stand-ins
// run threads of their own). Three kinds of frame:
//   idle   nothing moves and nothing starts (the player looks at the board)
//   swipe  the frame a swipe arrives and the move begins
//   move   the frames of a move after its swipe frame, until the avatar stops
//
//   cmake --preset release && cmake --build --preset release --target bench_frame
//   build/release/bench/bench_frame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/resources/resources.h"
#include "game/gameplay/game_manager.h"
#include "game/assembly/game_start.h"
#include "game/progress/player_data.h"
#include "platform/headless/runner.h"
#include "bench/game_run.h"

namespace {
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

using Game = GameRun;

// Samples of one kind of frame, reserved up front so recording allocates nothing.
struct Samples {
    std::vector<double> micros;
    std::vector<long> allocs;
    explicit Samples(size_t n) {
        micros.reserve(n);
        allocs.reserve(n);
    }
    void Frame(sw::headless::HeadlessRunner& r) {
        long a0 = allocations;
        auto t0 = Clock::now();
        r.Step();
        auto t1 = Clock::now();
        long a1 = allocations;
        if (micros.size() < micros.capacity()) {
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            allocs.push_back(a1 - a0);
        }
    }
    template <class T>
    static T Quantile(std::vector<T> v, double q) {
        if (v.empty()) return T{};
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    }
    void Report(benchmark::State& state, const char* kind) const {
        std::string k(kind);
        state.counters[k + "_median_us"] = Quantile(micros, 0.5);
        state.counters[k + "_p99_us"] = Quantile(micros, 0.99);
        state.counters[k + "_allocs_median"] = static_cast<double>(Quantile(allocs, 0.5));
        state.counters[k + "_allocs_max"] = static_cast<double>(Quantile(allocs, 1.0));
    }
};

// Frames where nothing starts: after the spawn settled, before any swipe.
void BM_IdleFrame(benchmark::State& state) {
    sw::Log::SetStderr(false);
    Game game(static_cast<int>(state.range(0)));
    game.runner->RunSeconds(2);  // let the spawn and the hint settle
    Samples idle(1 << 20);
    for (auto _ : state) idle.Frame(*game.runner);
    idle.Report(state, "idle");
}
BENCHMARK(BM_IdleFrame)->Arg(40)->Arg(74)->Unit(benchmark::kMicrosecond);

// Moves one after another: each iteration is one frame; a swipe goes in when the
// previous move has ended, turning through the directions; a won or lost level
// starts again.
void BM_MoveFrames(benchmark::State& state) {
    sw::Log::SetStderr(false);
    const int level = static_cast<int>(state.range(0));
    auto game = std::make_unique<Game>(level);
    Samples swipe(1 << 16), move(1 << 20);
    const sw::SwipeDirection order[] = {sw::SwipeDirection::Up, sw::SwipeDirection::Right,
                                        sw::SwipeDirection::Down, sw::SwipeDirection::Left};
    size_t next = 0;
    int stillFrames = 0;
    for (auto _ : state) {
        GameManager* gm = GameManager::Instance();
        if (gm->IsMove()) {
            move.Frame(*game->runner);
            stillFrames = 0;
            continue;
        }
        if (stillFrames > 120) {  // swipes no longer move: the level ended
            state.PauseTiming();
            game.reset();
            game = std::make_unique<Game>(level);
            stillFrames = 0;
            state.ResumeTiming();
            continue;
        }
        game->dir = order[next++ % 4];
        game->swipe = true;
        Samples& into = swipe;
        into.Frame(*game->runner);
        if (!GameManager::Instance()->IsMove()) {
            into.micros.pop_back();  // a swipe into a wall: nothing began
            into.allocs.pop_back();
            ++stillFrames;
        }
    }
    swipe.Report(state, "swipe");
    move.Report(state, "move");
    game.reset();
}
BENCHMARK(BM_MoveFrames)->Arg(40)->Arg(74)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
