// Position, rotation and scale of a scene object relative to its parent, with the
// world pose derived on demand. Every SceneObject owns exactly one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(SceneObject& owner) : _owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return _owner; }

    // Local pose, relative to the parent (world pose for a root).
    const Vec3& LocalPosition() const { return _localPosition; }
    const Quat& LocalRotation() const { return _localRotation; }
    const Vec3& LocalScale() const { return _localScale; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 LocalEulerAngles() const { return EulerFromQuat(_localRotation); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    // World pose. Scale is the "lossy" per-axis product (no shear).
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Up() const { return Rotation() * kUp; }
    Vec3 Right() const { return Rotation() * kRight; }

    // Moves by `delta` measured along this object's axes (Self) or the world's.
    void Translate(const Vec3& delta, Space space = Space::Self);
    // Rotates by Euler angles (degrees) about this object's axes or the world's.
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    // Turns so the forward axis points at `target`; no change when target is here.
    void LookAt(const Vec3& target, const Vec3& worldUp = kUp);

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const {
        return glm::inverse(Rotation()) * world;
    }

    // Hierarchy. With keepWorldPose the world pose is preserved; otherwise the local
    // values are kept and the world pose follows the new parent. Parenting under one's
    // own descendant is refused (logged).
    Transform* Parent() const { return _parent; }
    void SetParent(Transform* parent, bool keepWorldPose = true);
    const std::vector<Transform*>& Children() const { return _children; }
    std::size_t ChildCount() const { return _children.size(); }
    Transform* Child(std::size_t i) const { return i < _children.size() ? _children[i] : nullptr; }
    Transform& Root();
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too
    // Child by name path "a/b/c" below this transform, or null.
    Transform* Find(std::string_view path) const;

    // Services that mirror poses (physics) watch the transforms they mirror: the
    // World's WatchedChangeCount grows whenever a watched transform's pose may have
    // changed (its own or an ancestor's), so they rescan only then, not on every
    // bullet or particle move; and World::TakeWatchedMoves lists which ones, so they
    // rescan only those. A change of the object's layer counts too, and so does
    // starting to watch: the watcher's first look comes from the list as well.
    void AddWatcher() {
        ++_watchers;
        NoteWatchedChange();
    }
    void RemoveWatcher() {
        if (_watchers) --_watchers;
    }

private:
    friend class SceneObject;
    friend class World;
    void MarkDirty();
    void NoteWatchedChange();
    void UpdateWorld() const;
    void DetachFromParent();

    SceneObject& _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vec3 _localPosition{0};
    Quat _localRotation = IdentityQuat();
    Vec3 _localScale{1};

    mutable bool _dirty = true;
    mutable Vec3 _worldPosition{0};
    mutable Quat _worldRotation = IdentityQuat();
    mutable Vec3 _worldScale{1};
    std::uint16_t _watchers = 0;
    bool _listedAsMoved = false;  // in the World's list of watched moves
};

}  // namespace engine
