// What a pool saves: a pick-up (the shipped Templates/SquareAdd, with its cubes
// and label) taken from its pool and recycled, against one built from the
// template and destroyed. Each iteration is one copy's whole use, frame included;
// the figure to report is the time per iteration of each.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "game/assembly/game_start.h"
#include "game/utils/object_pool.h"

namespace {

struct World {
    World() {
        sw::Log::SetStderr(false);
        sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
        RegisterGameComponents();
        prefab = sw::Resources::Load<sw::Template>("Templates/SquareAdd");
        board = engine.activeScene().CreateGameObject("Board")->transform();
    }
    ~World() { sw::Log::SetStderr(true); }
    sw::Engine engine;
    std::shared_ptr<sw::Template> prefab;
    sw::Transform* board = nullptr;
};

void BM_PoolSpawnRecycle(benchmark::State& state) {
    World w;
    ObjectPoolExtensions::CreatePool(w.prefab, 1);
    for (auto _ : state) {
        sw::GameObject* go = ObjectPoolExtensions::Spawn(w.prefab, w.board, {1, 0, 2});
        w.engine.Frame(1.0 / 60);
        ObjectPoolExtensions::Recycle(go);
    }
    if (ObjectPoolExtensions::CountPooled(w.prefab) != 1)
        state.SkipWithError("the pool did not reuse its copy");
}
BENCHMARK(BM_PoolSpawnRecycle)->Unit(benchmark::kMicrosecond);

void BM_InstantiateDestroy(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        sw::GameObject* go = sw::Instantiate(w.prefab, w.board);
        go->transform()->SetLocalPosition({1, 0, 2});
        w.engine.Frame(1.0 / 60);
        sw::Destroy(go);
    }
    w.engine.Frame(1.0 / 60);
}
BENCHMARK(BM_InstantiateDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
