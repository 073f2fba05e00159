// Per-frame figures of the real game on shipped levels, with the draw data read
// every frame as the window and the web read it: frame time (median and p99) and
// heap allocations per frame, counted by replacing the global operator new (on
// the game's thread only: the analytics and ad stand-ins run threads of their
// own). Kinds of frame:
//   idle   nothing moves and nothing starts (the player looks at the board, or the shop)
//   swipe  the frame a swipe arrives and the move begins
//   move   the frames of a move after its swipe frame, until the avatar stops
// and one-off steps, each in a fresh game: a panel's first show and the next
// level's spawn (the call and the frame that draws it). Both come after the
// game has read their files and built them hidden ahead (the panels in the
// frames after start-up, the next level half a second into the one before), as
// it does in play; the quiet frames that do the next level's part are a row too.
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

#include "bench/game_run.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/resources/resources.h"
#include "game/assembly/game_start.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/player_data.h"
#include "game/ui/hud_panels.h"
#include "game/ui/hud_system.h"
#include "platform/headless/runner.h"

namespace {
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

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
        state.counters[k + "_max_us"] = Quantile(micros, 1.0);
    }
};

// Frames where nothing starts: after the spawn settled, before any swipe.
void BM_IdleFrame(benchmark::State& state) {
    sw::Log::SetStderr(false);
    Game game(static_cast<int>(state.range(0)), true);
    game.runner->RunSeconds(2);  // let the spawn and the hint settle
    Samples idle(1 << 20);
    for (auto _ : state) idle.Frame(*game.runner);
    idle.Report(state, "idle");
}
BENCHMARK(BM_IdleFrame)->Arg(0)->Arg(40)->Arg(74)->Unit(benchmark::kMicrosecond);

// Moves one after another: each iteration is one frame; a swipe goes in when the
// previous move has ended, turning through the directions; a won or lost level
// starts again.
void BM_MoveFrames(benchmark::State& state) {
    sw::Log::SetStderr(false);
    const int level = static_cast<int>(state.range(0));
    auto game = std::make_unique<Game>(level, true);
    Samples swipe(1 << 16), move(1 << 20);
    const sw::SwipeDirection order[] = {sw::SwipeDirection::Up, sw::SwipeDirection::Right,
                                        sw::SwipeDirection::Down, sw::SwipeDirection::Left};
    size_t next = 0;
    int stillFrames = 0;
    for (auto _ : state) {
        GameManager* gm = GameManager::Instance();
        if (gm->IsMove() && gm->IsFinish()) {
            game->runner->Step();  // the level is won: the result panel's first show is a row of its own
            continue;
        }
        if (gm->IsMove()) {
            move.Frame(*game->runner);
            stillFrames = 0;
            continue;
        }
        if (stillFrames > 120) {  // swipes no longer move: the level ended
            state.PauseTiming();
            game.reset();
            game = std::make_unique<Game>(level, true);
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
BENCHMARK(BM_MoveFrames)->Arg(0)->Arg(40)->Arg(74)->Unit(benchmark::kMicrosecond);

// The shop open over level 40, its preview turning.
void BM_ShopFrame(benchmark::State& state) {
    sw::Log::SetStderr(false);
    Game game(40, true);
    HUDSystem::Instance()->ShowShop();
    game.runner->RunSeconds(2);  // the panel's entrance
    Samples shop(1 << 20);
    for (auto _ : state) shop.Frame(*game.runner);
    shop.Report(state, "shop");
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMicrosecond);

// A one-off step timed once per fresh game: `run` makes the change, then the frame that draws it.
template <class Fn>
void OneOff(benchmark::State& state, int level, const char* kind, Fn run) {
    sw::Log::SetStderr(false);
    Samples once(1 << 10);
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>(level, true);
        game->runner->RunSeconds(0.5);
        state.ResumeTiming();
        long a0 = allocations;
        auto t0 = Clock::now();
        run();
        game->runner->Step();
        auto t1 = Clock::now();
        if (once.micros.size() < once.micros.capacity()) {
            once.micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            once.allocs.push_back(allocations - a0);
        }
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    once.Report(state, kind);
}

void BM_FirstShow(benchmark::State& state) {
    using Show = void (*)();
    static const std::pair<const char*, Show> panels[] = {
        {"result",
         [] {
             if (auto* p = HUDSystem::Instance()->Show<ResultPanel>({}, HUDSystem::ShowType::KeepCurrent))
                 p->InitResult(true);
         }},
        {"shop", [] { HUDSystem::Instance()->ShowShop(); }},
        {"gift", [] { HUDSystem::Instance()->ShowGift(); }},
        {"rate", [] { HUDSystem::Instance()->Show<RateUI>({}, HUDSystem::ShowType::KeepCurrent); }},
        {"gold", [] { HUDSystem::Instance()->Show<EnoughGoldPopup>({}, HUDSystem::ShowType::KeepCurrent); }},
        {"adnotready", [] { HUDSystem::Instance()->Show<AdNotReady>({}, HUDSystem::ShowType::KeepCurrent); }},
    };
    const auto& [name, show] = panels[state.range(0)];
    state.SetLabel(name);
    OneOff(state, 5, "show", show);
}
BENCHMARK(BM_FirstShow)->DenseRange(0, 5)->Iterations(25)->Unit(benchmark::kMicrosecond);

// The next level's spawn after the one played: levels 1, 41 and 74.
void BM_Spawn(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    OneOff(state, level - 1, "spawn", [] { GameManager::Instance()->SkipLevel(); });
}
BENCHMARK(BM_Spawn)->Arg(1)->Arg(41)->Arg(74)->Iterations(25)->Unit(benchmark::kMicrosecond);

// The second after the spawn of a level, where the game reads the next one's
// file and builds it hidden (what the next spawn no longer pays): the largest
// frame is the largest piece of the build. Levels 1, 41 and 73, so 2, 42 and 74
// are built. The search runs on a worker here, as on the desktop, so that its
// slices do not hide the build's frames.
void BM_AheadFrames(benchmark::State& state) {
    sw::Log::SetStderr(false);
    const int level = static_cast<int>(state.range(0));
    sw::rules::SearchSettings onWorker;
    onWorker.mode = sw::rules::SearchSettings::Mode::Thread;
    GameManager::SetSearchSettings(onWorker);
    Samples ahead(1 << 12);
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>(level - 1, true);
        game->runner->RunSeconds(0.5);
        GameManager::Instance()->SkipLevel();
        game->runner->Step();
        state.ResumeTiming();
        for (int i = 0; i < 60; ++i) ahead.Frame(*game->runner);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    ahead.Report(state, "ahead");
    GameManager::SetSearchSettings({});
}
BENCHMARK(BM_AheadFrames)->Arg(1)->Arg(41)->Arg(73)->Iterations(5)->Unit(benchmark::kMicrosecond);

// The first swipe of a game, the frame it arrives in and the frames of its move:
// what the first use of the trail and the search costs. The first iteration is
// the process's first swipe; later ones run in fresh games of the same process.
void BM_FirstSwipe(benchmark::State& state) {
    sw::Log::SetStderr(false);
    const int level = static_cast<int>(state.range(0));
    Samples swipe(1 << 10), move(1 << 14);
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>(level, true);
        game->runner->RunSeconds(2);  // the spawn, its search and the build ahead settled
        state.ResumeTiming();
        const sw::SwipeDirection order[] = {sw::SwipeDirection::Up, sw::SwipeDirection::Right,
                                            sw::SwipeDirection::Down, sw::SwipeDirection::Left};
        for (sw::SwipeDirection d : order) {
            game->dir = d;
            game->swipe = true;
            swipe.Frame(*game->runner);
            if (GameManager::Instance()->IsMove()) break;
            swipe.micros.pop_back();  // into a wall: nothing began
            swipe.allocs.pop_back();
        }
        for (int i = 0; i < 600 && GameManager::Instance()->IsMove(); ++i) move.Frame(*game->runner);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    swipe.Report(state, "swipe");
    move.Report(state, "move");
}
BENCHMARK(BM_FirstSwipe)->Arg(40)->Arg(74)->Iterations(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
