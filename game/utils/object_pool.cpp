// The pool manager's bookkeeping and the pool operations.
#include "game/utils/object_pool.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/tween/tween.h"

using sw::GameObject;
using sw::Handle;
using sw::Log;
using sw::Transform;

namespace {
// Set by Awake or Instance() and reset by OnDestroy; the pool operations reach their data through
// it.
Handle<PoolManager> registered;

// True for an object a pool may still hand out. Being alive is not enough: one whose destruction
// is running or requested would vanish under its next user.
bool Usable(const GameObject* go) {
    return go && go->IsAlive() && !go->IsDestroying() && !go->IsDestroyPending();
}

// Tweens outlive deactivation; left running they would move a free copy, or the
// next user's copy right after its spawn.
void KillTweens(GameObject* go) {
    // A tween can target the object or one of its components, so both are stopped, then the same
    // is done for each child down the hierarchy.
    sw::Tweens::KillTarget(go);
    for (auto& c : go->components()) sw::Tweens::KillTarget(c.get());
    for (Transform* child : go->transform()->children()) KillTweens(child->gameObject());
}

std::string TemplateName(const sw::Template& t) {
    return t.path.empty() ? std::string("(unnamed template)") : t.path;
}
}  // namespace

// The pools are private to the manager; the extension operations reach them here.
struct PoolAccess {
    using Pool = PoolManager::Pool;
    static Pool* Find(PoolManager* m, const sw::Template* t) { return m ? m->Find(t) : nullptr; }
    static Pool& Create(PoolManager* m, const std::shared_ptr<sw::Template>& t) { return m->Create(t); }
    static GameObject* MakeCopy(PoolManager* m, Pool& p) { return m->MakeCopy(p); }
    static Transform* Holder(PoolManager* m) { return m->Holder(); }
    static auto& Pools(PoolManager* m) { return m->pools_; }

    // Drops copies destroyed behind the pool's back.
    static void Prune(Pool& p) {
        // Both containers are pruned with the same test, so the counts and the fill loop in
        // CreatePool see usable copies and not dead handles.
        std::erase_if(p.free, [](auto& h) { return !Usable(h.Get()); });
        std::erase_if(p.inUse, [](auto& kv) { return !Usable(kv.second.Get()); });
    }
    // A linear scan, reached from Recycle when the copy is not in the pool's inUse map; it tells a
    // double recycle from a copy of another pool.
    static bool IsFree(const Pool& p, const GameObject* go) {
        for (auto& h : p.free)
            if (h.Get() == go) return true;
        return false;
    }
};

PoolManager* PoolManager::Existing() {
    return registered.Get();
}

PoolManager* PoolManager::Instance() {
    if (PoolManager* m = registered.Get()) return m;
    // Covers a manager that is in the scene but has not registered yet, for example when another
    // component's Awake spawns first. Without this search a second manager would be created beside
    // it.
    if (PoolManager* found = sw::FindObjectOfType<PoolManager>()) {
        registered = found;
        return found;
    }
    // Awake registers it.
    sw::Engine::Current().activeScene().CreateGameObject("PoolManager")->AddComponent<PoolManager>();
    return registered.Get();
}

void PoolManager::Awake() {
    if (PoolManager* first = registered.Get(); first && first != this)
        Log::Warning("[Pool] A second PoolManager on '{0}': its start-up pools go to the one on '{1}'",
                     gameObject()->Name(), first->gameObject()->Name());
    else
        registered = this;
    // Runs after registration because CreatePool finds its manager through Instance(). That is
    // also why a second manager's start-up pools land in the first one. An entry without a
    // template is logged and skipped, and the rest are still built.
    for (size_t i = 0; i < startupPools.size(); ++i) {
        const StartupPool& sp = startupPools[i];
        if (!sp.prefab) {
            Log::Error("[Pool] '{0}': start-up pool {1} has no template", gameObject()->Name(), i);
            continue;
        }
        ObjectPoolExtensions::CreatePool(sp.prefab, sp.size);
    }
}

void PoolManager::OnDestroy() {
    // A second manager being destroyed must not clear the registration of the first.
    if (registered.Get() == this) registered.Reset();
}

// Templates are matched by address, not by path, so two separately loaded templates with the same
// path have separate pools. A null template finds nothing, since CreatePool and Spawn refuse null
// before a pool is made.
PoolManager::Pool* PoolManager::Find(const sw::Template* prefab) {
    for (auto& p : pools_)
        if (p->prefab.get() == prefab) return p.get();
    return nullptr;
}

// Returns the existing pool or adds an empty one; `prefab` must not be null, as its path is read
// for the name. Each pool has its own allocation, so the reference stays valid when pools_ grows,
// until DestroyAll removes that pool.
PoolManager::Pool& PoolManager::Create(const std::shared_ptr<sw::Template>& prefab) {
    if (Pool* p = Find(prefab.get())) return *p;
    Pool& p = *pools_.emplace_back(std::make_unique<Pool>());
    p.prefab = prefab;
    p.name = TemplateName(*prefab);
    return p;
}

// Made on first need, and again if the holder was destroyed meanwhile. It is deactivated before
// any copy is put under it, which is what holds back the copies' Awake.
Transform* PoolManager::Holder() {
    if (!holder_) {
        GameObject* h = gameObject()->scene()->CreateGameObject("Pooled", transform());
        h->SetActive(false);
        holder_ = h;
    }
    return holder_->transform();
}

GameObject* PoolManager::MakeCopy(Pool& pool) {
    GameObject* go = sw::Instantiate(*pool.prefab, Holder());
    if (!go) return nullptr;
    // Under the inactive holder: no lifecycle call has run yet.
    go->SetActive(false);
    // Read before any user can rescale the copy; Spawn writes it back at each use, so a coin left
    // at double size starts again at the template's scale.
    pool.scale = go->transform()->localScale();
    return go;
}

namespace ObjectPoolExtensions {

bool CreatePool(const std::shared_ptr<sw::Template>& prefab, int initialSize) {
    if (!prefab) {
        Log::Error("[Pool] CreatePool: the template is null");
        return false;
    }
    PoolManager* m = PoolManager::Instance();
    auto& pool = PoolAccess::Create(m, prefab);
    // Dead handles must go first, or they would count towards initialSize and leave the pool
    // short.
    PoolAccess::Prune(pool);
    // Free copies count and spawned ones do not: with 3 free and initialSize 8, five are built;
    // with 10 free, none. The cast keeps the comparison signed, since a negative size turned
    // unsigned would be huge and the loop would go on building.
    while (static_cast<int>(pool.free.size()) < initialSize) {
        GameObject* go = PoolAccess::MakeCopy(m, pool);
        if (!go) {
            Log::Error("[Pool] CreatePool: '{0}' could not be built; the pool holds {1} of {2}", pool.name,
                       pool.free.size(), initialSize);
            // Copies built before the failure stay in the pool and can be spawned.
            return false;
        }
        pool.free.emplace_back(go);
    }
    return true;
}

GameObject* Spawn(const std::shared_ptr<sw::Template>& prefab, Transform* parent, sw::Vec3 position,
                  sw::Vec3 rotation) {
    if (!prefab) {
        Log::Error("[Pool] Spawn: the template is null");
        return nullptr;
    }
    PoolManager* m = PoolManager::Instance();
    auto& pool = PoolAccess::Create(m, prefab);
    GameObject* go = nullptr;
    // Takes the most recently returned copy first, which is cheap at the end of a vector. Handles
    // to destroyed copies are dropped on the way, so the loop ends with a usable copy or an empty
    // list.
    while (!go && !pool.free.empty()) {
        GameObject* candidate = pool.free.back().Get();
        pool.free.pop_back();
        if (Usable(candidate)) go = candidate;
    }
    if (!go) {
        // Spawned copies destroyed without Recycle leave entries in inUse; clearing them when a
        // new copy is needed keeps the map from growing with every such copy.
        PoolAccess::Prune(pool);
        go = PoolAccess::MakeCopy(m, pool);
        if (!go) {
            Log::Error("[Pool] Spawn: '{0}' could not be built", pool.name);
            return nullptr;
        }
    }
    sw::Engine& engine = sw::Engine::Current();
    Transform* t = go->transform();
    // Parent, scene and transform are set while the copy is still inactive, so its Awake and
    // OnEnable see the final placement.
    t->SetParent(parent);
    // Without a parent the copy would stay in the scene it was in, which need not be the active
    // one.
    if (!parent) engine.MoveToScene(go, &engine.activeScene());
    t->SetLocalPosition(position);
    t->SetLocalEulerAngles(rotation);
    t->SetLocalScale(pool.scale);
    Handle<GameObject> h(go);
    // Recorded before activation, so a copy that recycles itself from OnEnable is found in its
    // pool.
    pool.inUse[go->InstanceId()] = h;
    go->SetActive(true);  // Awake on first use, OnEnable every time
    // Read back through the handle, because the callbacks run by SetActive may have destroyed the
    // copy.
    return h.Get();
}

// Searches every pool for the copy by InstanceId, as the caller does not name the template. Found
// in inUse, it moves to free, is deactivated, loses its tweens and goes back under the holder.
// Uses Existing(), so recycling does not create a manager.
void Recycle(GameObject* copy) {
    if (!copy || !copy->IsAlive()) return;
    PoolManager* m = PoolManager::Existing();
    if (m) {
        for (auto& owned : PoolAccess::Pools(m)) {
            auto& pool = *owned;
            auto it = pool.inUse.find(copy->InstanceId());
            if (it == pool.inUse.end()) {
                if (PoolAccess::IsFree(pool, copy)) {
                    Log::Warning("[Pool] Recycle: '{0}' is already back in its pool", copy->Name());
                    return;
                }
                continue;
            }
            pool.inUse.erase(it);
            // The inUse entry is already erased, so a dying copy leaves the pool's books without
            // entering the free list.
            if (!Usable(copy)) return;  // on its way out anyway
            // Free before OnDisable runs, so a Recycle from inside it is a no-op, not a destroy.
            pool.free.emplace_back(copy);
            Handle<GameObject> h(copy);
            Handle<PoolManager> manager(m);
            copy->SetActive(false);
            // OnDisable is user code and may destroy the copy or the manager, so both are checked
            // again through handles before either is touched.
            if (!Usable(h.Get()) || !manager) return;
            KillTweens(copy);
            copy->transform()->SetParent(PoolAccess::Holder(m));
            return;
        }
    }
    // Reached when there is no manager or no pool knows the copy, for example after DestroyAll
    // dropped its pool.
    Log::Warning("[Pool] Recycle: '{0}' belongs to no pool; it is destroyed", copy->Name());
    sw::Destroy(copy);
}

int CountPooled(const std::shared_ptr<sw::Template>& prefab) {
    auto* pool = PoolAccess::Find(PoolManager::Existing(), prefab.get());
    if (!pool) return 0;
    // Pruning first makes the count reflect usable copies, so a query may change the pool's lists.
    // CountSpawned does the same.
    PoolAccess::Prune(*pool);
    return static_cast<int>(pool->free.size());
}

int CountSpawned(const std::shared_ptr<sw::Template>& prefab) {
    auto* pool = PoolAccess::Find(PoolManager::Existing(), prefab.get());
    if (!pool) return 0;
    PoolAccess::Prune(*pool);
    return static_cast<int>(pool->inUse.size());
}

void DestroyPooled(const std::shared_ptr<sw::Template>& prefab) {
    auto* pool = PoolAccess::Find(PoolManager::Existing(), prefab.get());
    if (!pool) return;
    for (auto& h : pool->free) sw::Destroy(h.Get());
    // The pool itself and its inUse entries remain, so spawned copies can still be recycled into
    // it.
    pool->free.clear();
}

void DestroyAll(const std::shared_ptr<sw::Template>& prefab) {
    PoolManager* m = PoolManager::Existing();
    auto* pool = PoolAccess::Find(m, prefab.get());
    if (!pool) return;
    for (auto& h : pool->free) sw::Destroy(h.Get());
    for (auto& [id, h] : pool->inUse) sw::Destroy(h.Get());
    // Erased last, since the loops above read the lists it owns. This also releases the pool's
    // hold on the template; a later Spawn starts a new pool.
    std::erase_if(PoolAccess::Pools(m), [&](const auto& p) { return p.get() == pool; });
}

}  // namespace ObjectPoolExtensions

namespace sw {
// Reads one authored entry strictly: a misspelt member is an error rather than a silently ignored
// setting. A missing "size" leaves dst.size as it was, which is 0 for a fresh StartupPool.
bool FieldCodec<StartupPool>::Read(const Json& j, StartupPool& dst, FieldContext& ctx, const FieldSlot&) {
    if (!j.is_object()) return ctx.Fail("expected {\"prefab\": a template path, \"size\": a count}");
    for (auto& [key, value] : j.items())
        if (key != "prefab" && key != "size")
            return ctx.Fail("unknown member \"" + key + "\" (expected prefab, size)");
    if (!j.contains("prefab")) return ctx.Fail("a start-up pool needs a \"prefab\"");
    ctx.PushField("prefab");
    // Neither member holds a reference, so neither is looked for again.
    bool ok = FieldCodec<std::shared_ptr<Template>>::Read(j["prefab"], dst.prefab, ctx, {});
    ctx.PopField();
    if (!ok) return false;
    // A read can succeed and still leave the template null, so the result is checked as well as
    // the key.
    if (!dst.prefab) return ctx.Fail("a start-up pool needs a \"prefab\"");
    if (j.contains("size")) {
        ctx.PushField("size");
        ok = FieldCodec<int>::Read(j["size"], dst.size, ctx, {});
        if (ok && dst.size < 0) ok = ctx.Fail("expected a count of 0 or more");
        // Popped on failure too, so the context's field path stays balanced for the caller.
        ctx.PopField();
    }
    return ok;
}
}  // namespace sw
