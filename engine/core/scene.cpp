// Scene ownership of GameObjects and path look-ups.
#include "engine/core/scene.h"

#include <algorithm>

namespace sw {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

// The Engine runs OnDisable/OnDestroy before a scene goes; this only frees memory.
Scene::~Scene() = default;

GameObject* Scene::CreateGameObject(const std::string& name, Transform* parent) {
    // The forwarded call runs on the parent's own scene, where this test fails, so it recurses
    // only once.
    if (parent && parent->gameObject()->scene() != this)
        return parent->gameObject()->scene()->CreateGameObject(name, parent);
    auto go = std::make_unique<GameObject>(name, this);
    GameObject* raw = go.get();
    objects_.push_back(std::move(go));
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
    }
    return raw;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    // objects_ holds children too, so roots are told apart by having no parent.
    for (auto& go : objects_)
        if (!go->transform()->parent() && go->IsAlive()) out.push_back(go.get());
    return out;
}

GameObject* Scene::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    // For "A/B/C", first is "A" and "B/C" is looked up below it; if that fails, the loop tries the
    // next root named "A".
    for (auto& go : objects_) {
        if (go->transform()->parent() || !go->IsAlive() || go->Name() != first) continue;
        if (slash == std::string::npos) return go.get();
        if (Transform* t = go->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

// Takes over this one object only: its children keep their scene_ and owner until each is moved as
// well.
void Scene::Adopt(std::unique_ptr<GameObject> go) {
    go->scene_ = this;
    objects_.push_back(std::move(go));
}

// Hands ownership to the caller but leaves scene_ and the parent links unchanged; null when this
// scene doesn't own go.
std::unique_ptr<GameObject> Scene::Release(GameObject* go) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [go](auto& p) { return p.get() == go; });
    if (it == objects_.end()) return nullptr;
    auto out = std::move(*it);
    objects_.erase(it);
    return out;
}

}  // namespace sw
