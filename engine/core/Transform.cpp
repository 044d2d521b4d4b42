/*
 * Stores a local pose and derives the world pose from it lazily. The setters write local values
 * and mark the subtree stale; a world read climbs to the nearest up-to-date ancestor and
 * recomputes downwards, caching at each level. World setters convert through the parent's world
 * pose and end in the local setters, so marking and watcher notes go through one path. Reparenting
 * also keeps the scene's root list and the active state in step.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

void Transform::NoteWatchedChange() {
    if (!_watchers) return;
    ++_owner._world._watchedChanges;
    // The count above grows on every change, but the list takes an object once until
    // World::TakeWatchedMoves clears the flag. It holds ids, so an object destroyed meanwhile is
    // skipped there.
    if (_listedAsMoved) return;
    _listedAsMoved = true;
    _owner._world._watchedMoves.push_back(_owner._id);
}

void Transform::MarkDirty() {
    // Before the early return: a watched transform whose world pose nobody has read
    // since it last moved is listed once more, for the move of its own or of a parent.
    NoteWatchedChange();
    // Holds because UpdateWorld refreshes the parent before the child: a child can't be up to date
    // under a stale parent.
    if (_dirty) return;  // descendants are dirty already
    _dirty = true;
    for (Transform* c : _children) c->MarkDirty();
}

void Transform::UpdateWorld() const {
    if (!_dirty) return;
    if (_parent) {
        _parent->UpdateWorld();
        _worldRotation = glm::normalize(_parent->_worldRotation * _localRotation);
        _worldScale = _parent->_worldScale * _localScale;
        // A parent at x = 10 with scale 2 and no rotation puts a child with local x = 3 at 10 + 2
        // * 3 = 16.
        _worldPosition = _parent->_worldPosition +
                         _parent->_worldRotation * (_parent->_worldScale * _localPosition);
    } else {
        _worldPosition = _localPosition;
        _worldRotation = _localRotation;
        _worldScale = _localScale;
    }
    _dirty = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
    _localPosition = p;
    _dirty = false;  // force the propagation below even if already clean
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    _localRotation = glm::normalize(q);
    _dirty = false;
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    _localScale = s;
    _dirty = false;
    MarkDirty();
}

Vec3 Transform::Position() const {
    UpdateWorld();
    return _worldPosition;
}
Quat Transform::Rotation() const {
    UpdateWorld();
    return _worldRotation;
}
Vec3 Transform::LossyScale() const {
    UpdateWorld();
    return _worldScale;
}

namespace {
// An axis with zero scale can't be inverted; it yields 0 instead of an infinity or NaN that would
// spread into poses.
Vec3 SafeDivide(const Vec3& v, const Vec3& s) {
    auto d = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

void Transform::SetPosition(const Vec3& p) {
    if (!_parent) {
        SetLocalPosition(p);
        return;
    }
    const Quat pr = _parent->Rotation();
    // Undoes UpdateWorld in reverse order: offset, rotation, then scale. With that parent at x =
    // 10 and scale 2, world x = 16 gives (16 - 10) / 2 = 3.
    SetLocalPosition(SafeDivide(glm::inverse(pr) * (p - _parent->Position()), _parent->LossyScale()));
}

void Transform::SetRotation(const Quat& q) {
    if (!_parent) {
        SetLocalRotation(q);
        return;
    }
    SetLocalRotation(glm::inverse(_parent->Rotation()) * q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::Translate(const Vec3& delta, Space space) {
    // Self turns the delta by the world rotation but doesn't scale it, so distances stay in world
    // units.
    SetPosition(Position() + (space == Space::Self ? Rotation() * delta : delta));
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
    const Quat r = QuatFromEuler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        SetLocalRotation(_localRotation * r);
    else
        SetRotation(r * Rotation());
}

void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
    const Quat r = AngleAxis(degrees, axis);
    if (space == Space::Self)
        SetLocalRotation(_localRotation * r);
    else
        SetRotation(r * Rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 d = target - Position();
    // Too short a direction has no usable heading, so the rotation stays as it is.
    if (glm::length(d) < 1e-6f) return;
    SetRotation(LookRotation(d, worldUp));
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    UpdateWorld();
    return _worldPosition + _worldRotation * (_worldScale * local);
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    UpdateWorld();
    return SafeDivide(glm::inverse(_worldRotation) * (world - _worldPosition), _worldScale);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

// An empty path gives this transform itself, and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->_children)
            if (c->_owner.Name() == part) {
                next = c;
                // The first child of that name is taken for good: a later sibling with the same
                // name isn't tried if the rest of the path fails.
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// Only unlinks: the scene's root list and the stale marks are left to the caller.
void Transform::DetachFromParent() {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent == _parent) return;
    // IsChildOf counts the transform itself, so parenting to itself is refused too.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error(Str("Cannot parent '", _owner.Name(), "' under its own descendant '",
                       parent->_owner.Name(), "'"));
        return;
    }
    // Read before detaching, since the world pose is derived through the old parent.
    const Vec3 wp = Position();
    const Quat wr = Rotation();
    const Vec3 ws = LossyScale();
    const bool wasRoot = _parent == nullptr;
    DetachFromParent();
    if (wasRoot && _owner._scene) _owner._scene->RemoveRoot(&_owner);
    _parent = parent;
    if (parent) {
        parent->_children.push_back(this);
        _owner.SetSceneRecursive(parent->_owner._scene);
    } else {
        Scene* scene = _owner._scene ? _owner._scene : nullptr;
        if (scene) scene->AddRoot(&_owner);
    }
    if (keepWorldPose) {
        if (parent) {
            const Quat pr = parent->Rotation();
            _localRotation = glm::normalize(glm::inverse(pr) * wr);
            _localScale = SafeDivide(ws, parent->LossyScale());
            _localPosition =
                SafeDivide(glm::inverse(pr) * (wp - parent->Position()), parent->LossyScale());
        } else {
            _localPosition = wp;
            _localRotation = wr;
            _localScale = ws;
        }
    }
    // The local fields were written directly or kept under a new parent, so the cached world poses
    // of the whole subtree are out of date either way.
    _dirty = false;
    MarkDirty();
    _owner.RefreshActiveInHierarchy();
}

}  // namespace engine
