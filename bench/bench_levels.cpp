// check over the 75 shipped levels: wall time per full check, and the states
// the solver explores as counters; and one level of 20,000 pick-ups read and checked.
#include <benchmark/benchmark.h>

#include "tools/level_file.h"
#include "tools/level_set.h"

namespace {

void BM_CheckAllLevels(benchmark::State& state) {
    size_t states = 0, failures = 0;
    for (auto _ : state) {
        sw::tools::TemplateCache templates(STACKWAY_ASSETS_DIR);
        sw::tools::CheckReport r = sw::tools::CheckLevels(std::string(STACKWAY_ASSETS_DIR) + "/Levels",
                                                          templates, sw::tools::SolveOptions{});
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

// One level of 20,000 pick-ups (a 200 x 100 board): reading and checking it
// must stay linear in its size.
void BM_ParseManyPickups(benchmark::State& state) {
    std::string picks;
    for (int i = 0; i < 20000; ++i) {
        const std::string x = std::to_string(i % 200), y = std::to_string(1 + i / 200);
        picks += std::string(i ? "," : "") + R"({"template":"Templates/SquareAdd","name":"P)" +
                 std::to_string(i) + R"(","position":[)" + x + ",0," + y +
                 R"(],"components":[{"type":"SquareAdd","stack":3,"pos":[)" + x + "," + y + "]}]}";
    }
    const std::string text =
        R"({"name":"Big","components":[{"type":"LevelData","startStack":2}],"children":[)"
        R"({"name":"Pickups","children":[)" +
        picks +
        R"(]},)"
        R"({"template":"Templates/Player","name":"Player","position":[0,0,0]}]})";
    sw::tools::TemplateCache templates(STACKWAY_ASSETS_DIR);
    for (auto _ : state) {
        sw::tools::LevelFile level;
        std::string error;
        if (!sw::tools::ParseLevel(text, "Big.json", templates, level, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(level);
    }
}
BENCHMARK(BM_ParseManyPickups)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
