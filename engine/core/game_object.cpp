// GameObject activation and component attachment; the lifecycle calls
// themselves are made by the Engine so that their order lives in one place.
#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/core/engine_internal.h"
#include "engine/core/scene.h"

namespace sw {

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

// The flag is stored before the active check, so toggling a component on an inactive object is
// remembered but runs no callbacks.
void Behaviour::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (!IsAlive() || destroying_ || !gameObject_ || !gameObject_->activeInHierarchy()) return;
    Engine& engine = Engine::Current();
    if (e) {
        EngineInternal::RunAwake(engine, this);
    } else if (enabledCalled_) {
        // Cleared before OnDisable runs, so a SetEnabled(true) made inside that callback starts
        // from a state that already counts as disabled.
        enabledCalled_ = false;
        EngineInternal::DropUpdater(engine, this);
        StopAllRoutines(this);
        OnDisable();
    }
}

GameObject::GameObject(std::string name, Scene* scene) : scene_(scene), transform_(this) {
    name_ = std::move(name);
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Effective state is compared, not the flag: under an inactive parent, was and now are both
    // false, so the flag changes without any notification.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    bool now = activeInHierarchy();
    if (was != now && IsAlive() && !destroying_)
        EngineInternal::HierarchyActiveChanged(Engine::Current(), this, now);
}

Component* GameObject::GetComponentOfKind(const Kind& kind) const {
    for (auto& c : components_)
        if (IsKind(c->kind(), kind) && c->IsAlive()) return c.get();
    return nullptr;
}

Component* GameObject::ComponentInChildrenOfKind(const Kind& kind, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (Component* c = GetComponentOfKind(kind)) return c;
    for (Transform* child : transform_.children())
        if (Component* c = child->gameObject()->ComponentInChildrenOfKind(kind, includeInactive)) return c;
    return nullptr;
}

void GameObject::ComponentsInChildrenOfKind(const Kind& kind, bool includeInactive,
                                            void (*add)(void* out, Component* c), void* out) const {
    // Each level repeats this check, so an inactive child cuts off its whole subtree. The add
    // callback runs while components_ is being iterated and must not attach components to the
    // objects walked.
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
        if (IsKind(c->kind(), kind) && c->IsAlive()) add(out, c.get());
    for (Transform* child : transform_.children())
        child->gameObject()->ComponentsInChildrenOfKind(kind, includeInactive, add, out);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Owner and list entry are set before RunAwake, so an Awake that calls GetComponent can
    // already find this component. The raw pointer stays valid if Awake attaches more, since a
    // growing vector moves the unique_ptrs and not the objects.
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    if (auto* b = KindCast<Behaviour>(raw)) {
        Engine& engine = Engine::Current();
        EngineInternal::RegisterBehaviour(engine, b);
        // On an inactive object the behaviour is registered, but its Awake is left until the
        // object becomes active.
        if (activeInHierarchy() && !destroying_) EngineInternal::RunAwake(engine, b);
    }
    return raw;
}

}  // namespace sw
