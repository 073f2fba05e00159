// The game logic's CPU time per frame while a move plays out, in a headless run
// of the real home scene: swipe, then the frames until the avatar arrives.
//
//   cmake -S . -B build/play-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/play-rel
//   bench_gameplay build/play-rel/bench/bench_gameplay
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/game_run.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/resources/resources.h"
#include "game/assembly/game_start.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/player_data.h"
#include "platform/headless/runner.h"

namespace {

using Run = GameRun;

// Per iteration: one move (the first direction with tiles ahead) on a freshly spawned level.
void BM_FramesDuringAMove(benchmark::State& state) {
    sw::Log::SetStderr(false);
    const int level = static_cast<int>(state.range(0));
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>(level);
        GameManager* gm = GameManager::Instance();
        state.ResumeTiming();
        for (auto d : {sw::SwipeDirection::Up, sw::SwipeDirection::Right, sw::SwipeDirection::Left,
                       sw::SwipeDirection::Down}) {
            run->dir = d;
            run->swipe = true;
            run->runner->Step();
            ++frames;
            if (gm->IsMove()) break;
        }
        for (int n = 0; gm->IsMove() && n < 600; ++n, ++frames) run->runner->Step();
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    state.counters["frames/move"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
    state.counters["time/frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramesDuringAMove)->Arg(0)->Arg(40)->Arg(74)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
