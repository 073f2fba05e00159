// check over the 75 shipped levels: wall time per full check, and the states
// the solver explores as counters.
#include <benchmark/benchmark.h>

#include "tools/level_set.h"

namespace {

void BM_CheckAllLevels(benchmark::State& state) {
    size_t states = 0, failures = 0;
    for (auto _ : state) {
        sw::tools::TemplateCache templates(STACKWAY_ASSETS_DIR);
        sw::tools::CheckReport r =
            sw::tools::CheckLevels(std::string(STACKWAY_ASSETS_DIR) + "/Levels", templates, sw::tools::SolveOptions{});
        states = r.statesExplored;
        failures = r.failures.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["states"] = static_cast<double>(states);
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["states_per_s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CheckAllLevels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
