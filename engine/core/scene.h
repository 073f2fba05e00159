// Scenes: the set of root GameObjects of a level of the application, loaded
// by build index. Objects marked DontDestroyOnLoad live in a separate
// persistent scene that is never unloaded.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace sw {

class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    // New active object, a root or the last child of `parent`. A parent in another
    // scene wins: the object is created in the parent's scene. Components added to
    // it awake at once (or when the creation batch closes).
    GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
    std::vector<GameObject*> GetRootGameObjects() const;
    // "Root/Child/Grandchild" from the scene's roots.
    GameObject* Find(const std::string& path) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& go : objects_)
            if (go->transform()->parent() == nullptr && go->IsAlive())
                if (auto* t = go->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    // Internal to the engine: ownership and destruction.
    void Adopt(std::unique_ptr<GameObject> go);
    std::unique_ptr<GameObject> Release(GameObject* go);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

private:
    friend class Engine;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // every object of the scene, roots and children
};

}  // namespace sw
