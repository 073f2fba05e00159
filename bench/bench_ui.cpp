// A UI frame of a full shop: the demo canvas with its list grown to 40 item
// cards (icon, name, buy button with its price: 200 widgets in the list), laid
// out and turned into draw data every frame while the list scrolls. Reports
// the CPU time per frame (median and p99), the draw calls per frame and the
// heap allocations per frame (operator new counted).
// Argument 0: the list as a player sees it (cards out of view make no quads);
// 1: the list shrunk to a fifth so every card is in view and drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/count_allocations.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/ui/font_face.h"
#include "engine/ui/ui_system.h"

namespace {

void BM_ShopFrame(benchmark::State& state) {
    sw::Log::SetStderr(false);
    sw::RegisterEngineTypes();
    sw::Resources::SetRoot(STACKWAY_FIXTURES_DIR "/ui");
    std::string error;
    if (auto face = sw::FontFace::LoadTrueType(sw::FindFontFile(""), error)) sw::FontFace::Install(face);
    sw::Screen::width = 1080;
    sw::Screen::height = 2400;
    sw::Engine engine;
    sw::GameObject* demo = sw::Instantiate(sw::Resources::Load<sw::Template>("UI/DemoCanvas"));
    if (!demo) {
        state.SkipWithError("UI/DemoCanvas did not load");
        return;
    }
    sw::Transform* content = demo->transform()->Find("Shop/Content");
    sw::GameObject* card = content->GetChild(0)->gameObject();
    while (content->childCount() < 40) {
        sw::GameObject* copy = sw::Instantiate(card, content);
        auto* rt = copy->GetComponent<sw::RectTransform>();
        rt->anchoredPosition.y = -20 - 240.0f * static_cast<float>(content->childCount() - 1);
    }
    content->gameObject()->GetComponent<sw::RectTransform>()->sizeDelta.y = 40 * 240 + 20;
    auto* scroll = demo->transform()->Find("Shop")->gameObject()->GetComponent<sw::ScrollRect>();
    if (state.range(0) == 1) content->SetLocalScale({0.2f, 0.2f, 1});
    int widgets = 0;
    for (int i = 0; i < content->childCount(); ++i)
        widgets += static_cast<int>(
            content->GetChild(i)->gameObject()->GetComponentsInChildren<sw::Graphic>().size());
    engine.Frame(1.0 / 60);

    sw::UIFrame frame;
    std::vector<double> micros;
    micros.reserve(1 << 22);
    sw::UI::Build(frame);  // grows the frame's buffers once
    long allocations = 0;
    size_t drawCalls = 0, vertices = 0;
    float dir = -1;
    for (auto _ : state) {
        const long before = gAllocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        scroll->ScrollBy({0, dir * 12});  // the list moves, as while a player scrolls
        sw::UI::Build(frame);
        benchmark::DoNotOptimize(frame.Raycast({540, 1200}));
        const auto t1 = std::chrono::steady_clock::now();
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        drawCalls = frame.draw.commands.size();
        vertices = frame.draw.vertices.size();
        if (micros.size() % 100 == 0) dir = -dir;
    }
    std::sort(micros.begin(), micros.end());
    auto pct = [&](double p) {
        return micros[std::min(micros.size() - 1,
                               static_cast<size_t>(p * static_cast<double>(micros.size())))];
    };
    state.counters["median_us"] = pct(0.5);
    state.counters["p99_us"] = pct(0.99);
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(micros.size());
    state.counters["list_widgets"] = widgets;
    sw::Log::SetStderr(true);
}
BENCHMARK(BM_ShopFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
