// Instantiating a level-sized template: 140 tiles, each with a mesh and a
// label, and a root component holding a reference to every tile. The figure
// to report is per_tile (time per tile of one instantiate + destroy).
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"

namespace {

class BoardRefs : public sw::Behaviour {
    SW_COMPONENT(BoardRefs)
public:
    std::vector<sw::Handle<sw::GameObject>> tiles;
    std::vector<sw::Vec2> cells;
};

sw::Template LevelTemplate(int tiles) {
    sw::Template t;
    sw::Json children = sw::Json::array(), refs = sw::Json::array(), cells = sw::Json::array();
    for (int i = 0; i < tiles; ++i) {
        std::string name = "Tile" + std::to_string(i);
        children.push_back({{"name", name},
                            {"position", {i % 10, 0, i / 10}},
                            {"components",
                             {{{"type", "MeshRenderer"}, {"mesh", "tile"}},
                              {{"type", "TextMesh"}, {"text", std::to_string(i)}, {"color", "#ffcc00"}}}}});
        refs.push_back(name);
        cells.push_back({i % 10, i / 10});
    }
    t.json = {{"name", "Level"},
              {"components", {{{"type", "BoardRefs"}, {"tiles", refs}, {"cells", cells}}}},
              {"children", children}};
    return t;
}

// A quiet engine with the test component registered, and the level template.
struct LevelBench {
    explicit LevelBench(int tiles) : tiles(tiles) {
        sw::Log::SetStderr(false);
        sw::RegisterEngineTypes();
        sw::ComponentRegistry::Register<BoardRefs>()
            .Field("tiles", &BoardRefs::tiles)
            .Field("cells", &BoardRefs::cells);
        level = LevelTemplate(tiles);
    }
    ~LevelBench() { sw::Log::SetStderr(true); }
    void Report(benchmark::State& state) const {
        state.counters["per_tile"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * tiles,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    int tiles;
    sw::Engine engine;
    sw::Template level;
};

void BM_InstantiateLevel(benchmark::State& state) {
    LevelBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sw::GameObject* go = sw::Instantiate(b.level);
        if (!go) {
            state.SkipWithError("instantiate failed");
            break;
        }
        b.engine.DestroyImmediate(go);
    }
    b.Report(state);
}
BENCHMARK(BM_InstantiateLevel)->Arg(140)->Unit(benchmark::kMicrosecond);

// A copy of the live level: the same hierarchy cloned through the registry.
void BM_CopyLiveLevel(benchmark::State& state) {
    LevelBench b(static_cast<int>(state.range(0)));
    sw::GameObject* original = sw::Instantiate(b.level);
    for (auto _ : state) b.engine.DestroyImmediate(sw::Instantiate(original));
    b.Report(state);
}
BENCHMARK(BM_CopyLiveLevel)->Arg(140)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
