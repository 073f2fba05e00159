// Object pooling: copies of a template kept inactive between uses, so spawning
// often (coins, effects) does not build and destroy hierarchies every time.
//
//   ObjectPoolExtensions::CreatePool(coin, 8);
//   GameObject* c = ObjectPoolExtensions::Spawn(coin, board, {1, 0, 2});
//   ...
//   ObjectPoolExtensions::Recycle(c);
//
// Every pool lives on the one PoolManager (the first created; one is made in the
// active scene when code asks and none exists). Free copies wait, inactive, under
// the manager's inactive child "Pooled", so a copy made in advance does not Awake
// until its first spawn. A spawned copy is as good as new: its tweens and routines from the
// last use are stopped when it is recycled, its scale is the template's again, and
// its OnEnable runs at every spawn. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"

// One authored start-up pool: {"prefab": "Templates/Coin", "size": 8}.
struct StartupPool {
    std::shared_ptr<sw::Template> prefab;
    int size = 0;
};

class PoolManager : public sw::Behaviour {
    SW_COMPONENT(PoolManager)
public:
    // Authored: filled when the manager is created.
    std::vector<StartupPool> startupPools;

    // The registered manager; one is created in the active scene when none exists.
    static PoolManager* Instance();
    // The registered manager, or null (never creates one).
    static PoolManager* Existing();

    void Awake() override;
    void OnDestroy() override;

private:
    friend struct PoolAccess;
    struct Pool {
        std::string name;                      // for the log
        std::shared_ptr<sw::Template> prefab;  // keeps the template alive while pooled
        sw::Vec3 scale{1, 1, 1};               // the template's own root scale
        std::vector<sw::Handle<sw::GameObject>> free;
        std::unordered_map<uint64_t, sw::Handle<sw::GameObject>> inUse;  // by InstanceId
    };
    Pool* Find(const sw::Template* prefab);
    Pool& Create(const std::shared_ptr<sw::Template>& prefab);
    // A new inactive copy under the holder, or null when the template cannot be built.
    sw::GameObject* MakeCopy(Pool& pool);
    sw::Transform* Holder();

    // A handful of templates: a list scan is less code than a hash map, and the pools stay put.
    std::vector<std::unique_ptr<Pool>> pools_;
    sw::Handle<sw::GameObject> holder_;
};

// The pool operations, for code and for templates that reach them through code.
namespace ObjectPoolExtensions {
// Creates the pool of `prefab` (if it has none) and fills it to at least
// `initialSize` free copies. False when the template is null or cannot be built.
bool CreatePool(const std::shared_ptr<sw::Template>& prefab, int initialSize = 0);
// A copy of `prefab` under `parent` (the active scene's root when null), at the
// local position and Euler rotation given: a free copy when there is one, else a
// new one (the pool is created on first use). Null, with the error logged, when
// the template is null or cannot be built.
sw::GameObject* Spawn(const std::shared_ptr<sw::Template>& prefab, sw::Transform* parent = nullptr,
                      sw::Vec3 position = {}, sw::Vec3 rotation = {});
// Deactivates a spawned copy and returns it to its pool. A copy no pool owns is
// destroyed, and the log says so; one already free is left alone (a warning).
void Recycle(sw::GameObject* copy);
// Free copies waiting in the pool of `prefab`, and spawned copies still alive.
int CountPooled(const std::shared_ptr<sw::Template>& prefab);
int CountSpawned(const std::shared_ptr<sw::Template>& prefab);
// Destroys the free copies of `prefab`; spawned ones stay in use.
void DestroyPooled(const std::shared_ptr<sw::Template>& prefab);
// Destroys every copy of `prefab`, free and spawned, and forgets its pool.
void DestroyAll(const std::shared_ptr<sw::Template>& prefab);
}  // namespace ObjectPoolExtensions

namespace sw {
template <>
struct FieldCodec<StartupPool> {
    static bool Read(const Json& j, StartupPool& dst, FieldContext& ctx, const FieldSlot& slot);
    static void Copy(const StartupPool& src, StartupPool& dst, const CloneMap&) { dst = src; }
};
}  // namespace sw
