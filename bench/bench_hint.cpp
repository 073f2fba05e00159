// Frame time of the real game, headless, while the hint and dead-end search
// runs: on a worker thread (the desktop) or in 4 ms slices of the frame (the
// web). Level 70 has the largest search of the shipped levels. Each iteration
// is one frame with a search under way; a swipe starts the next search once
// the last one has answered, and a finished level starts again.
//   build/release/bench/bench_hint
// Search time and memory per answer: bench/hint_figures.cpp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/game_run.h"
#include "engine/core/log.h"
#include "game/gameplay/game_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

void BM_FramesWhileSearching(benchmark::State& state) {
    sw::Log::SetStderr(false);
    const int level = static_cast<int>(state.range(0));
    sw::rules::SearchSettings settings;
    if (state.range(1) == 0) {
        settings.mode = sw::rules::SearchSettings::Mode::Thread;
    } else {
        settings.sliceStates = 200'000;
        settings.sliceSeconds = 0.004;
    }
    GameManager::SetSearchSettings(settings);
    auto game = std::make_unique<GameRun>(level);
    std::vector<double> micros;
    micros.reserve(1 << 20);
    const sw::SwipeDirection order[] = {sw::SwipeDirection::Up, sw::SwipeDirection::Right,
                                        sw::SwipeDirection::Down, sw::SwipeDirection::Left};
    size_t next = 0, searches = 0;
    for (auto _ : state) {
        GameManager* gm = GameManager::Instance();
        if (!gm->SearchPending()) {
            state.PauseTiming();
            // Swipe on until a move starts a search; a finished level starts again.
            for (int tries = 0; !gm->SearchPending(); ++tries) {
                if (gm->IsFinish() || tries > 40) {
                    game.reset();
                    game = std::make_unique<GameRun>(level);
                    gm = GameManager::Instance();
                    break;
                }
                while (gm->IsMove()) game->runner->Step();
                game->dir = order[next++ % 4];
                game->swipe = true;
                game->runner->Step();
            }
            ++searches;
            state.ResumeTiming();
            continue;
        }
        const auto t0 = Clock::now();
        game->runner->Step();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["frame_median_us"] = Quantile(micros, 0.5);
    state.counters["frame_p99_us"] = Quantile(micros, 0.99);
    state.counters["frame_max_us"] = Quantile(micros, 1.0);
    state.counters["searches"] = static_cast<double>(searches);
    game.reset();
}
// Args: level, 0 thread / 1 slices.
BENCHMARK(BM_FramesWhileSearching)
    ->Args({70, 0})
    ->Args({70, 1})
    ->Args({74, 0})
    ->Args({74, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
