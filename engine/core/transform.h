// Position, rotation and scale of a GameObject, and the parent/child hierarchy.
// Rotations are Euler angles in degrees; sibling order is draw order for UI.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace sw {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { localRotation_ = Quat::Euler(e); }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) { localRotation_ = q; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    // World space.
    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    Mat4 LocalToWorld() const;
    Vec3 TransformPoint(Vec3 local) const;         // this transform's space to world
    Vec3 InverseTransformPoint(Vec3 world) const;  // world to this transform's space

    // Hierarchy. SetParent keeps the local values (not the world placement); a
    // parent in another scene moves the object (and its children) to that scene;
    // a change of activeInHierarchy runs OnEnable/OnDisable (and deferred Awakes).
    // Parenting under oneself or a descendant is refused with an error in the log.
    Transform* parent() const { return parent_; }
    Transform* root() const;
    void SetParent(Transform* parent);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    Transform* Find(const std::string& path) const;  // "A/B/C" below this transform
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
};

}  // namespace sw
