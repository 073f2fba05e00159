// Reading and writing the game's JSON: a large panel template and the largest
// level, parsed (time and heap allocations per document) and written back;
// and number formatting alone, the trace's commonest work.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/count_allocations.h"
#include "engine/io/json.h"
#include "engine/io/read_file.h"

namespace {

const char* const kFiles[] = {"UI/ShopPanel.json", "Levels/Level74.json"};

void BM_Parse(benchmark::State& state) {
    const std::string text = sw::ReadText(std::string(STACKWAY_ASSETS_DIR "/") + kFiles[state.range(0)]);
    long allocations = 0, documents = 0;
    for (auto _ : state) {
        const long before = gAllocations.load(std::memory_order_relaxed);
        sw::Json doc = sw::Json::parse(text);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        ++documents;
        benchmark::DoNotOptimize(doc);
    }
    state.SetLabel(kFiles[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["allocs_per_doc"] = static_cast<double>(allocations) / static_cast<double>(documents);
}
BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Dump(benchmark::State& state) {
    const sw::Json doc =
        sw::Json::parse(sw::ReadText(std::string(STACKWAY_ASSETS_DIR "/") + kFiles[state.range(0)]));
    for (auto _ : state) benchmark::DoNotOptimize(doc.dump(1));
    state.SetLabel(kFiles[state.range(0)]);
}
BENCHMARK(BM_Dump)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Trace times (to the millisecond) and floats widened to double, as the prefs store writes them.
void BM_FormatDouble(benchmark::State& state) {
    char buf[32];
    double t = 0;
    for (auto _ : state) {
        t += state.range(0) ? 0.016 : 1.0 / 60;
        const double v = state.range(0) ? t : static_cast<double>(static_cast<float>(t));
        benchmark::DoNotOptimize(sw::FormatJsonDouble(v, buf));
    }
    state.SetLabel(state.range(0) ? "trace time" : "widened float");
}
BENCHMARK(BM_FormatDouble)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
