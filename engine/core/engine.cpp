// The frame loop and the lifecycle. Every lifecycle call of a Behaviour is made
// from this file, so the order documented in engine.h and component.h is the
// order of the code below.
#include "engine/core/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "engine/core/engine_internal.h"
#include "engine/core/log.h"
#include "engine/core/print_line.h"

namespace sw {

namespace {
Engine* current = nullptr;
uint64_t nextSerial = 1;
constexpr double kWaitEpsilon = 1e-9;  // a wait of N fixed steps ends on step N despite rounding

// Pre-order walk of go and its children.
void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (Transform* c : go->transform()->children()) CollectSubtree(c->gameObject(), out);
}

// Roots through handles: an OnDestroy may destroy another root.
void DestroyAllIn(Engine& e, Scene& s) {
    auto roots = s.GetRootGameObjects();
    std::vector<Handle<GameObject>> hs(roots.begin(), roots.end());
    for (auto& h : hs) e.DestroyImmediate(h.Get());
}
}  // namespace

// A list borrowed from a pool for one call and handed back cleared, so calls
// that happen every frame keep their capacity instead of allocating.
template <class T>
class ScratchList {
public:
    explicit ScratchList(std::vector<std::vector<T>>& pool) : pool_(pool) {
        if (!pool_.empty()) {
            list_ = std::move(pool_.back());
            pool_.pop_back();
        }
    }
    ~ScratchList() {
        list_.clear();
        pool_.push_back(std::move(list_));
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    std::vector<T>* operator->() { return &list_; }
    std::vector<T>& operator*() { return list_; }

private:
    std::vector<std::vector<T>>& pool_;
    std::vector<T> list_;
};

struct Engine::Impl {
    struct SceneEntry {
        std::string name;
        std::shared_ptr<const SceneBuilder> build;  // shared: a running builder may replace its own entry
        std::string path;
    };
    struct Routine {
        int id;
        Handle<Behaviour> owner;
        RoutineFn fn;
        Wait wait;
        double remaining;
        int64_t lastStepFrame;
    };

    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> persistent;
    std::map<int, SceneEntry> builders;
    int pendingLoad = -1;
    int64_t pendingLoadFrame = 0;

    std::vector<Behaviour*> behaviours;  // in creation order; null = destroyed
    // The behaviours the update walk calls, in creation order: a board of hundreds of
    // tiles has a handful with their own Update. Null = destroyed or found to have none.
    // Each entry carries its behaviour's creation number, so keeping the order reads no
    // behaviour: a scene freed without being destroyed leaves only unread entries.
    struct Updater {
        uint64_t created;
        Behaviour* b;
    };
    std::vector<Updater> updaters;
    uint64_t created = 0;
    size_t deadUpdaters = 0;
    std::ptrdiff_t updateCursor = -1;  // the walk's position while it runs
    size_t deadBehaviours = 0;
    std::vector<Handle<Behaviour>> startQueue;
    std::vector<Handle<Behaviour>> startRunning;  // the queue being started
    int batchDepth = 0;
    std::vector<Handle<Behaviour>> batch;

    std::vector<Handle<GameObject>> destroyObjects;
    std::vector<Handle<Component>> destroyComponents;
    std::vector<Handle<GameObject>> destroyingObjects;  // the lists being destroyed
    std::vector<Handle<Component>> destroyingComponents;

    Signal<> phases[5];  // by FramePhase

    std::vector<Routine> routines;
    int nextRoutineId = 1;

    bool inFrame = false;
    bool nextFrameWanted = false;  // asked during the last frame

    std::vector<std::vector<GameObject*>> objectScratch;
    std::vector<std::vector<Handle<GameObject>>> handleScratch;
    std::vector<std::vector<Handle<Behaviour>>> behaviourScratch;
};

Engine::Engine() : impl_(std::make_unique<Impl>()), serial_(nextSerial++) {
    if (current) {
        PrintLine(stderr, {"Engine: a second Engine was created while one exists"});
        std::abort();
    }
    current = this;
    impl_->active = std::make_unique<Scene>("Untitled", -1);
    impl_->persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
}

Engine::~Engine() {
    // Balance the lifecycle: everything still loaded gets OnDisable/OnDestroy.
    DestroyAllIn(*this, *impl_->active);
    DestroyAllIn(*this, *impl_->persistent);
    impl_->routines.clear();
    impl_->active.reset();
    impl_->persistent.reset();
    current = nullptr;
}

Engine& Engine::Current() {
    if (!current) {
        PrintLine(stderr, {"Engine::Current: no Engine exists"});
        std::abort();
    }
    return *current;
}

bool Engine::HasCurrent() {
    return current != nullptr;
}

void Engine::WantNextFrame() {
    impl_->nextFrameWanted = true;
}

bool Engine::nextFrameWanted() const {
    return impl_->nextFrameWanted;
}

bool Engine::inFrame() const {
    return impl_->inFrame;
}

double Engine::SecondsUntilNextRoutine() const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& r : impl_->routines) {
        switch (r.wait.kind) {
            case Wait::Kind::Done:
                break;
            case Wait::Kind::Frame:
                return 0;
            case Wait::Kind::Realtime:
                next = std::min(next, std::max(0.0, r.remaining));
                break;
            case Wait::Kind::Seconds:
                if (time_.timeScale > 0) next = std::min(next, std::max(0.0, r.remaining) / time_.timeScale);
                break;
        }
    }
    return next;
}

// ---------------------------------------------------------------- lifecycle

void EngineInternal::RegisterBehaviour(Engine& e, Behaviour* b) {
    if (b->registryIndex_ >= 0) return;
    b->registryIndex_ = static_cast<int>(e.impl_->behaviours.size());
    e.impl_->behaviours.push_back(b);
    b->created_ = ++e.impl_->created;
}

void EngineInternal::AddUpdater(Engine& e, Behaviour* b) {
    if (!b->updates_ || b->updateIndex_ >= 0 || b->registryIndex_ < 0) return;
    auto& u = e.impl_->updaters;
    // In creation order; usually a new behaviour, at the end.
    size_t at = u.size();
    while (at > 0 && u[at - 1].created > b->created_) --at;
    u.insert(u.begin() + static_cast<std::ptrdiff_t>(at), {b->created_, b});
    for (size_t k = at; k < u.size(); ++k)
        if (u[k].b) u[k].b->updateIndex_ = static_cast<int>(k);
    // Enabled during the walk behind its position: its turn this frame has passed, as it would have.
    if (e.impl_->updateCursor >= 0 && at <= static_cast<size_t>(e.impl_->updateCursor))
        ++e.impl_->updateCursor;
}

void EngineInternal::QueueStart(Engine& e, Behaviour* b) {
    if (b->started_ || b->startQueued_) return;
    b->startQueued_ = true;
    e.impl_->startQueue.emplace_back(b);
}

void EngineInternal::BeginCreationBatch(Engine& e) {
    ++e.impl_->batchDepth;
}

void EngineInternal::EndCreationBatch(Engine& e) {
    if (e.impl_->batchDepth == 0) {
        Log::Error("EndCreationBatch without a matching BeginCreationBatch");
        return;
    }
    if (--e.impl_->batchDepth > 0) return;
    // An Awake may instantiate a template (a nested batch of its own): take the
    // list so that nested batch runs only its members, inside that Awake.
    auto members = std::move(e.impl_->batch);
    e.impl_->batch.clear();
    for (auto& h : members) {
        Behaviour* b = h.Get();
        if (!b) continue;
        b->batchPending_ = false;
        if (b->gameObject_->activeInHierarchy() && !b->destroying_) RunAwake(e, b);
    }
}

bool EngineInternal::InCreationBatch(const Engine& e) {
    return e.impl_->batchDepth > 0;
}

void EngineInternal::RunAwake(Engine& e, Behaviour* b) {
    if (!b->IsAlive() || b->destroying_) return;
    if (e.impl_->batchDepth > 0) {
        if (!b->batchPending_) {
            b->batchPending_ = true;
            e.impl_->batch.emplace_back(b);
        }
        return;
    }
    Handle<Behaviour> h(b);
    if (!b->awoken_) {
        b->awoken_ = true;
        b->Awake();
        if (!h) return;
    }
    if (b->enabled_ && !b->enabledCalled_ && b->gameObject_->activeInHierarchy()) {
        b->enabledCalled_ = true;
        AddUpdater(e, b);
        b->OnEnable();
        if (!h) return;
        if (b->enabled_ && !b->started_) QueueStart(e, b);
    }
}

void EngineInternal::HierarchyActiveChanged(Engine& e, GameObject* go, bool nowActive) {
    // Callbacks may activate other objects and re-enter: each call borrows its own lists.
    ScratchList<GameObject*> objs(e.impl_->objectScratch);
    CollectSubtree(go, *objs);
    ScratchList<Handle<GameObject>> objHandles(e.impl_->handleScratch);
    objHandles->assign(objs->begin(), objs->end());
    ScratchList<Handle<Behaviour>> comps(e.impl_->behaviourScratch);
    for (auto& oh : *objHandles) {
        GameObject* o = oh.Get();
        // A callback may have flipped the state again; act on what holds now.
        if (!o || o->destroying_ || o->activeInHierarchy() != nowActive) continue;
        comps->clear();
        for (auto& c : o->components_)
            if (auto* b = KindCast<Behaviour>(c.get())) comps->emplace_back(b);
        for (auto& bh : *comps) {
            Behaviour* b = bh.Get();
            if (!b || b->destroying_) continue;
            if (nowActive) {
                if (o->activeInHierarchy()) RunAwake(e, b);
            } else if (b->enabledCalled_ && !o->activeInHierarchy()) {
                b->enabledCalled_ = false;
                DropUpdater(e, b);
                StopAllRoutines(b);
                b->OnDisable();
            }
        }
    }
}

void Engine::MoveToScene(GameObject* go, Scene* scene) {
    std::vector<GameObject*> objs;
    CollectSubtree(go, objs);
    for (GameObject* o : objs) {
        if (o->scene_ == scene) continue;
        auto owned = o->scene_->Release(o);
        if (owned) scene->Adopt(std::move(owned));
        o->scene_ = scene;
    }
}

// ---------------------------------------------------------------- destruction

void Engine::Destroy(GameObject* go) {
    if (!go || !go->IsAlive() || go->destroyPending_) return;
    go->destroyPending_ = true;
    impl_->destroyObjects.emplace_back(go);
}

void Engine::Destroy(Component* c) {
    if (!c || !c->IsAlive() || c->destroyPending_) return;
    c->destroyPending_ = true;
    impl_->destroyComponents.emplace_back(c);
}

void EngineInternal::DropUpdater(Engine& e, Behaviour* b) {
    if (b->updateIndex_ < 0) return;
    e.impl_->updaters[static_cast<size_t>(b->updateIndex_)].b = nullptr;
    b->updateIndex_ = -1;
    ++e.impl_->deadUpdaters;
}

void EngineInternal::UnregisterBehaviour(Engine& e, Behaviour* b) {
    if (b->registryIndex_ < 0) return;
    e.impl_->behaviours[static_cast<size_t>(b->registryIndex_)] = nullptr;
    b->registryIndex_ = -1;
    ++e.impl_->deadBehaviours;
    DropUpdater(e, b);
}

void Engine::DestroyImmediate(Component* c) {
    if (!c || !c->IsAlive() || c->destroying_) return;
    c->destroying_ = true;
    if (auto* b = KindCast<Behaviour>(c)) {
        StopAllRoutines(b);
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            EngineInternal::DropUpdater(*this, b);
            b->OnDisable();
        }
        if (b->awoken_) b->OnDestroy();
        EngineInternal::UnregisterBehaviour(*this, b);
    }
    c->MarkDead();
    GameObject* go = c->gameObject_;
    // The GameObject itself may be going: it then frees its components.
    if (go && !go->destroying_) {
        auto& v = go->components_;
        auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
        if (it != v.end()) v.erase(it);
    }
}

void Engine::DestroyImmediate(GameObject* go) {
    if (!go || !go->IsAlive() || go->destroying_) return;
    std::vector<GameObject*> objs;
    CollectSubtree(go, objs);
    for (GameObject* o : objs) o->destroying_ = true;
    std::vector<Behaviour*> bs;
    for (GameObject* o : objs)
        for (auto& c : o->components_) {
            c->destroying_ = true;
            if (auto* b = KindCast<Behaviour>(c.get())) bs.push_back(b);
        }
    // All OnDisables, then all OnDestroys, parents before children.
    for (Behaviour* b : bs) {
        StopAllRoutines(b);
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            EngineInternal::DropUpdater(*this, b);
            b->OnDisable();
        }
    }
    for (Behaviour* b : bs)
        if (b->awoken_) b->OnDestroy();
    // Objects a callback created under the dying subtree go with it.
    objs.clear();
    CollectSubtree(go, objs);
    for (GameObject* o : objs) {
        for (auto& c : o->components_) {
            if (auto* b = KindCast<Behaviour>(c.get())) {
                StopAllRoutines(b);
                EngineInternal::UnregisterBehaviour(*this, b);
            }
            c->MarkDead();
        }
        o->MarkDead();
    }
    if (Transform* p = go->transform_.parent_) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &go->transform_), sib.end());
        go->transform_.parent_ = nullptr;
    }
    // Sorted for the look-ups below: a level's hundreds of objects go without a hash set's allocations.
    std::sort(objs.begin(), objs.end());
    auto doomed = [&objs](GameObject* o) { return std::binary_search(objs.begin(), objs.end(), o); };
    std::vector<std::unique_ptr<GameObject>> freed;
    for (Scene* s : {impl_->active.get(), impl_->persistent.get()}) {
        if (!s) continue;
        // The others keep their order; no partition's buffer is taken.
        auto& v = s->objects_;
        size_t keep = 0;
        for (auto& p : v)
            if (doomed(p.get()))
                freed.push_back(std::move(p));
            else if (&v[keep++] != &p)
                v[keep - 1] = std::move(p);
        v.resize(keep);
    }
    freed.clear();
}

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (!go || !go->IsAlive()) return;
    GameObject* root = go->transform_.root()->gameObject();
    root->dontDestroyOnLoad_ = true;
    MoveToScene(root, impl_->persistent.get());
}

// ---------------------------------------------------------------- scenes

void Engine::SetSceneBuilder(int buildIndex, std::string name, SceneBuilder build, std::string path) {
    impl_->builders[buildIndex] = {std::move(name), std::make_shared<const SceneBuilder>(std::move(build)),
                                   std::move(path)};
}

bool Engine::LoadSceneAsync(int buildIndex) {
    if (!impl_->builders.count(buildIndex)) {
        Log::Error("LoadSceneAsync: no scene with build index {0}", buildIndex);
        return false;
    }
    impl_->pendingLoad = buildIndex;
    impl_->pendingLoadFrame = time_.frameCount;
    return true;
}

void Engine::LoadSceneNow(int buildIndex) {
    auto it = impl_->builders.find(buildIndex);
    if (it == impl_->builders.end()) {
        Log::Error("LoadSceneNow: no scene with build index {0}", buildIndex);
        return;
    }
    if (impl_->pendingLoad == buildIndex) impl_->pendingLoad = -1;
    DestroyAllIn(*this, *impl_->active);
    impl_->active = std::make_unique<Scene>(it->second.name, buildIndex);
    std::shared_ptr<const SceneBuilder> build = it->second.build;  // the builder may register scenes itself
    EngineInternal::BeginCreationBatch(*this);
    if (*build) (*build)(*impl_->active);
    EngineInternal::EndCreationBatch(*this);
}

Scene& Engine::activeScene() {
    return *impl_->active;
}
Scene& Engine::persistentScene() {
    return *impl_->persistent;
}
bool Engine::isLoadingScene() const {
    return impl_->pendingLoad >= 0;
}

bool Engine::HasScene(int buildIndex) const {
    return impl_->builders.count(buildIndex) > 0;
}

int Engine::SceneBuildIndex(const std::string& name) const {
    if (name.empty()) return -1;
    std::string last = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    for (auto& [index, entry] : impl_->builders)
        if (entry.name == name || (!entry.path.empty() && entry.path == name)) return index;
    for (auto& [index, entry] : impl_->builders)
        if (entry.name == last) return index;
    return -1;
}

// ---------------------------------------------------------------- broadcasts and hooks

namespace {
template <class F>
void Broadcast(std::vector<Behaviour*>& list, F&& f) {
    std::vector<Handle<Behaviour>> snap;
    snap.reserve(list.size());
    for (Behaviour* b : list)
        if (b) snap.emplace_back(b);
    for (auto& h : snap)
        if (Behaviour* b = h.Get();
            b && b->awoken() && !b->IsDestroying() && b->gameObject()->activeInHierarchy())
            f(b);
}
}  // namespace

void Engine::SendApplicationPause(bool paused) {
    Broadcast(impl_->behaviours, [&](Behaviour* b) { b->OnApplicationPause(paused); });
}

void Engine::SendApplicationFocus(bool focused) {
    Broadcast(impl_->behaviours, [&](Behaviour* b) { b->OnApplicationFocus(focused); });
}

Signal<>& Engine::OnPhase(FramePhase phase) {
    return impl_->phases[static_cast<int>(phase)];
}

// ---------------------------------------------------------------- routines

int StartRoutine(Behaviour* owner, RoutineFn fn) {
    if (!owner || !owner->IsAlive() || !owner->isActiveAndEnabled()) {
        Log::Warning("StartRoutine: '{0}' is not active and enabled; the routine was not started",
                     owner ? owner->gameObject()->Name() : std::string("null"));
        return 0;
    }
    Engine& e = Engine::Current();
    Handle<Behaviour> h(owner);
    Wait w = fn();
    if (w.kind == Wait::Kind::Done || !h || !owner->isActiveAndEnabled()) return 0;
    int id = e.impl_->nextRoutineId++;
    e.impl_->routines.push_back({id, h, std::move(fn), w, w.seconds, e.time_.frameCount});
    return id;
}

void StopRoutine(int id) {
    if (!Engine::HasCurrent() || id == 0) return;
    auto& r = Engine::Current().impl_->routines;
    for (auto& x : r)
        if (x.id == id) x.wait.kind = Wait::Kind::Done;  // swept after the routine phase
}

void StopAllRoutines(Behaviour* owner) {
    if (!Engine::HasCurrent()) return;
    for (auto& x : Engine::Current().impl_->routines)
        if (x.owner.Get() == owner) x.wait.kind = Wait::Kind::Done;
}

// ---------------------------------------------------------------- the frame

void Engine::Frame(double dt) {
    impl_->inFrame = true;
    impl_->nextFrameWanted = false;
    AdvanceClock(dt);
    RunHooks(FramePhase::Input);
    RunStarts();
    RunUpdates();
    RunHooks(FramePhase::AfterUpdate);
    RunRoutines();
    RunHooks(FramePhase::Routines);
    RunHooks(FramePhase::Tweens);
    RunPendingSceneLoad();
    RunDestruction();
    RunHooks(FramePhase::LateFrame);
    impl_->inFrame = false;
}

void Engine::AdvanceClock(double dt) {
    ++time_.frameCount;
    time_.unscaledDeltaTime = static_cast<float>(dt);
    time_.deltaTime = static_cast<float>(dt * time_.timeScale);
    time_.time += dt * time_.timeScale;
    time_.unscaledTime += dt;
    time_.realtimeSinceStartup = time_.unscaledTime;
}

void Engine::RunHooks(FramePhase phase) {
    impl_->phases[static_cast<int>(phase)].Emit();
}

// Starts of objects created by a Start run in this phase too.
void Engine::RunStarts() {
    Impl& I = *impl_;
    while (!I.startQueue.empty()) {
        // Swapped, not moved: both lists keep their capacity.
        auto& queue = I.startRunning;
        queue.clear();
        std::swap(queue, I.startQueue);
        for (auto& h : queue) {
            Behaviour* b = h.Get();
            if (!b) continue;
            b->startQueued_ = false;
            // Disabled meanwhile: queued again by its next OnEnable.
            if (b->started_ || b->destroying_ || !b->enabledCalled_) continue;
            b->started_ = true;
            b->Start();
        }
        queue.clear();
    }
}

// Behaviours created during the phase wait for their Start.
void Engine::RunUpdates() {
    Impl& I = *impl_;
    // The list may grow while it runs; those added are not started yet and wait a frame.
    for (I.updateCursor = 0; I.updateCursor < static_cast<std::ptrdiff_t>(I.updaters.size());
         ++I.updateCursor) {
        Behaviour* b = I.updaters[static_cast<size_t>(I.updateCursor)].b;
        if (!b || !b->started_ || !b->enabledCalled_ || b->destroying_) continue;
        b->Update();
        // Re-read: an Update may disable or destroy its own behaviour, which empties the slot.
        if (I.updaters[static_cast<size_t>(I.updateCursor)].b == b && !b->updates_)
            EngineInternal::DropUpdater(*this, b);
    }
    I.updateCursor = -1;
}

void Engine::RunRoutines() {
    Impl& I = *impl_;
    size_t rn = I.routines.size();
    for (size_t i = 0; i < rn; ++i) {
        auto* r = &I.routines[i];
        if (r->wait.kind == Wait::Kind::Done) continue;
        Behaviour* owner = r->owner.Get();
        if (!owner || !owner->isActiveAndEnabled()) {
            r->wait.kind = Wait::Kind::Done;
            continue;
        }
        if (r->lastStepFrame == time_.frameCount) continue;  // began this frame
        if (r->wait.kind == Wait::Kind::Seconds) r->remaining -= time_.deltaTime;
        if (r->wait.kind == Wait::Kind::Realtime) r->remaining -= time_.unscaledDeltaTime;
        if (r->wait.kind != Wait::Kind::Frame && r->remaining > kWaitEpsilon) continue;
        // Moved out and back: stepping may start routines and reallocate the list,
        // and the routine's own state (a mutable lambda's captures) must carry over.
        RoutineFn fn = std::move(r->fn);
        Wait w = fn();
        r = &I.routines[i];
        r->fn = std::move(fn);
        if (r->wait.kind == Wait::Kind::Done) continue;  // stopped from inside its step
        r->wait = w;
        r->remaining = w.seconds;
        r->lastStepFrame = time_.frameCount;
    }
    I.routines.erase(std::remove_if(I.routines.begin(), I.routines.end(),
                                    [](auto& r) { return r.wait.kind == Wait::Kind::Done; }),
                     I.routines.end());
}

// Only a load requested in an earlier frame.
void Engine::RunPendingSceneLoad() {
    if (impl_->pendingLoad >= 0 && impl_->pendingLoadFrame < time_.frameCount)
        LoadSceneNow(impl_->pendingLoad);
}

// What an OnDestroy destroys goes in the same phase.
namespace {
// Once a quarter of the slots are empty, closes them up and renumbers the rest.
Behaviour* Of(Behaviour* b) {
    return b;
}
template <class Entry>
Behaviour* Of(const Entry& e) {
    return e.b;
}

template <class Entry>
void CompactSlots(std::vector<Entry>& list, size_t& dead, int Behaviour::*slot) {
    if (dead <= list.size() / 4) return;
    size_t w = 0;
    for (const Entry& e : list)
        if (Behaviour* b = Of(e)) {
            b->*slot = static_cast<int>(w);
            list[w++] = e;
        }
    list.resize(w);
    dead = 0;
}
}  // namespace

void Engine::RunDestruction() {
    Impl& I = *impl_;
    while (!I.destroyObjects.empty() || !I.destroyComponents.empty()) {
        auto& comps = I.destroyingComponents;
        std::swap(comps, I.destroyComponents);
        for (auto& h : comps) DestroyImmediate(h.Get());
        comps.clear();
        auto& objs = I.destroyingObjects;
        std::swap(objs, I.destroyObjects);
        for (auto& h : objs) DestroyImmediate(h.Get());
        objs.clear();
    }
    CompactSlots(I.behaviours, I.deadBehaviours, &Behaviour::registryIndex_);
    CompactSlots(I.updaters, I.deadUpdaters, &Behaviour::updateIndex_);
}

}  // namespace sw
