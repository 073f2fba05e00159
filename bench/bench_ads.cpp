// The ads adapter's per-frame step with an empty queue: what every frame pays
// for ads when none is on screen. Figures: time per step (median and p99 over
// the repetitions) and allocations per step, which must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/count_allocations.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "game/ads/ads_manager.h"
#include "sdk/admediation/admediation.h"

namespace {

double P99(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(s.size())))];
}

void BM_AdapterStepEmptyQueue(benchmark::State& state) {
    sw::Log::SetStderr(false);
    sw::PreferenceStore::SetBackend(std::make_shared<sw::MemoryPrefsBackend>());
    // The network on its own thread, as in a desktop run, with ads loaded and none showing.
    sw::admediation::AdMediation::Configure(
        {}, {sw::admediation::Delivery::Thread, sw::admediation::ClockKind::Virtual, 1, true});
    {
        sw::Engine engine;
        AdsNetworkAdapter* adapter = AdsManager::Instance()->adapter();
        sw::admediation::AdMediation::AdvanceTo(5);
        engine.Frame(1.0 / 60);
        const long long before = gAllocations.load();
        for (auto _ : state) adapter->Update();
        state.counters["allocs_per_step"] = benchmark::Counter(
            static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
    }
    sw::admediation::AdMediation::Shutdown();
    sw::Log::SetStderr(true);
}
BENCHMARK(BM_AdapterStepEmptyQueue)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", P99);

}  // namespace

BENCHMARK_MAIN();
