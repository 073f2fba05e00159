// A node of a scene: a name, a Transform, components, and an active flag.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace sw {

class Scene;

class GameObject : public Object {
public:
    GameObject* AsGameObject() override { return this; }
    // Use Scene::CreateGameObject / Engine functions rather than constructing directly.
    GameObject(std::string name, Scene* scene);
    ~GameObject() override;

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Runs the deferred Awake of components that become active, then OnEnable/OnDisable.
    void SetActive(bool active);

    // Adds a component; on an active object its Awake and OnEnable run at once,
    // and its Start is queued for the next frame's start phase.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> c);

    template <class T>
    T* GetComponent() const {
        static_assert(std::is_same_v<typename T::SwKindSelf, T>,
                      "T needs SW_COMPONENT or SW_KIND in its body");
        return static_cast<T*>(GetComponentOfKind(KindOf<T>()));
    }
    // The first live component that is a `kind` (or derives from it), or null.
    Component* GetComponentOfKind(const Kind& kind) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The walks behind the two above, by kind: this object first, then each
    // child's subtree in order, skipping inactive subtrees unless asked.
    Component* ComponentInChildrenOfKind(const Kind& kind, bool includeInactive) const;
    void ComponentsInChildrenOfKind(const Kind& kind, bool includeInactive,
                                    void (*add)(void* out, Component* c), void* out) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Survive scene loads (only for root objects; a child's root is marked instead).
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

private:
    friend class Scene;
    friend class Engine;
    friend struct EngineInternal;
    friend class Transform;
    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool dontDestroyOnLoad_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    static_assert(std::is_same_v<typename T::SwKindSelf, T>, "T needs SW_COMPONENT or SW_KIND in its body");
    return static_cast<T*>(ComponentInChildrenOfKind(KindOf<T>(), includeInactive));
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    static_assert(std::is_same_v<typename T::SwKindSelf, T>, "T needs SW_COMPONENT or SW_KIND in its body");
    std::vector<T*> out;
    ComponentsInChildrenOfKind(
        KindOf<T>(), includeInactive,
        [](void* list, Component* c) { static_cast<std::vector<T*>*>(list)->push_back(static_cast<T*>(c)); },
        &out);
    return out;
}

}  // namespace sw
