// One engine frame with 1,000 active objects, each with one per-frame component,
// and 100 running tweens. The figure to report is per_object (time per object per frame).
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tween.h"

namespace {

class Spinner : public sw::Behaviour {
    SW_COMPONENT(Spinner)
public:
    void Update() override {
        sw::Vec3 p = transform()->localPosition();
        p.y += sw::GetTime().deltaTime;
        transform()->SetLocalPosition(p);
    }
};

void BM_EngineFrame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int tweens = static_cast<int>(state.range(1));
    sw::Log::SetStderr(false);
    sw::Engine engine;
    std::vector<sw::Transform*> ts;
    for (int i = 0; i < objects; ++i) {
        auto* go = engine.activeScene().CreateGameObject("Obj" + std::to_string(i));
        go->AddComponent<Spinner>();
        ts.push_back(go->transform());
    }
    // Long tweens that never finish during the run: a steady count of 100.
    for (int i = 0; i < tweens; ++i)
        sw::Tweens::Move(ts[static_cast<size_t>(i) % ts.size()], {1000, 0, 0}, 1e6f)
            .SetEase(sw::Ease::OutCirc);
    engine.Frame(1.0 / 60);  // run the Starts outside the measurement
    for (auto _ : state) engine.Frame(1.0 / 60);
    // Inverted rate of object-frames: seconds per object per frame, printed with its SI prefix.
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    sw::Log::SetStderr(true);
}
BENCHMARK(BM_EngineFrame)->Args({1000, 100})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
