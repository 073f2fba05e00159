// World placement through the parent chain, and the hierarchy.
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/engine_internal.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace sw {

// Answers world-space questions by composing local position, rotation and scale through the parent
// chain, and edits the tree that chain follows. Nothing is cached: each world query recurses up to
// the root, so moving a parent needs no refresh of its children. The world setters go the other
// way, turning the value into the parent's space and storing it as local. A link is held twice, in
// parent_ and in the parent's children_, and both sides must change together.
Mat4 Transform::LocalToWorld() const {
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->LocalToWorld() * local : local;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    // Scale, then rotation, then translation, the order TRS composes. With scale 2, no rotation
    // and position (10,0,0), the point (1,0,0) becomes (12,0,0).
    Vec3 v = localRotation_.Rotate(p.Scale(localScale_)) + localPosition_;
    return parent_ ? parent_->TransformPoint(v) : v;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    // Undoes TransformPoint in reverse: the ancestors first, then this position, rotation and
    // scale.
    Vec3 q = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 r = localRotation_.Inverse().Rotate(q - localPosition_);
    // A zero scale has no inverse; keep the axis at 0 rather than produce infinities.
    auto div = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
    return {div(r.x, localScale_.x), div(r.y, localScale_.y), div(r.z, localScale_.z)};
}

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quat Transform::rotation() const {
    // The parent's rotation stands on the left because quaternion products do not commute.
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat q) {
    // Solves parent * local = q for the local rotation.
    localRotation_ = parent_ ? parent_->rotation().Inverse() * q : q;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* parent) {
    if (parent == parent_) return;
    // Climbs from the new parent to its root before anything changes. A cycle would leave root()
    // and the world queries without an end.
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::Error("SetParent: '{0}' cannot be parented under itself or its child '{1}'", owner_->Name(),
                       parent->owner_->Name());
            return;
        }
    // Read before relinking, to be compared with the state under the new parent.
    bool wasActive = owner_->activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (parent_ && parent_->owner_->scene() != owner_->scene())
        Engine::Current().MoveToScene(owner_, parent_->owner_->scene());
    bool nowActive = owner_->activeInHierarchy();
    if (wasActive != nowActive) EngineInternal::HierarchyActiveChanged(Engine::Current(), owner_, nowActive);
}

Transform* Transform::Find(const std::string& path) const {
    // Descends one name per '/', taking the first child that matches and never backtracking to a
    // namesake.
    const Transform* t = this;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->owner_->Name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return const_cast<Transform*>(t);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        auto roots = owner_->scene()->GetRootGameObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == owner_) return static_cast<int>(i);
        return 0;
    }
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;  // roots keep creation order
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after removal, so the largest index is the number of other siblings, which means
    // last.
    const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(sib.size())));
    // Appended and walked down: a vector's insert is a large routine for this one caller.
    sib.push_back(this);
    // With [b,c,a] and at = 1, c moves to slot 2 and a lands in slot 1, giving [b,a,c].
    for (size_t i = sib.size() - 1; i > at; --i) sib[i] = sib[i - 1];
    sib[at] = this;
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->childCount());
}

}  // namespace sw
