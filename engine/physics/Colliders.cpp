/*
 * Ties a collider's life to the physics world and keeps the two in step. Enabling registers it
 * with its world's Impl and disabling takes it out; in between, a setter that changes a value
 * stores it and reports through ShapeChanged. Read fills the same fields from content, and the
 * last function makes the component types known to the registry.
 */
#include <cmath>

#include "engine/core/Content.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using physics_detail::Impl;

// The derived part is already destroyed here, so unregistering must not rely on Shape(), which is
// pure virtual in this class.
Collider::~Collider() {
    // Normally gone at OnDisable; this covers teardown paths that skip the hooks.
    if (_physics) _physics->UnregisterCollider(*this, false);
}

void Collider::OnEnable() {
    if (Impl* p = Impl::Of(GetWorld())) p->RegisterCollider(*this);
}

void Collider::OnDisable() {
    if (_physics) _physics->UnregisterCollider(*this, true);
}

void Collider::SetTrigger(bool trigger) {
    if (_isTrigger == trigger) return;
    _isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetCenter(const Vec3& center) {
    if (_center == center) return;
    _center = center;
    ShapeChanged();
}

// The call carries just the collider, so a setter must store its new value first. While
// unregistered there is nothing to tell.
void Collider::ShapeChanged() {
    if (_physics) _physics->ColliderChanged(*this);
}

// Also null for an unregistered collider, even with a Rigidbody on its object: _slot has a meaning
// just while _physics is set.
Rigidbody* Collider::AttachedRigidbody() const {
    if (_physics) return _physics->slots[_slot].record->rigidbody;
    return nullptr;
}

void Collider::Read(FieldReader& r) {
    r.Field("IsTrigger", _isTrigger);
    r.Field("Center", _center);
}

void BoxCollider::SetSize(const Vec3& size) {
    if (_size == size) return;
    _size = size;
    ShapeChanged();
}

void BoxCollider::Read(FieldReader& r) {
    Collider::Read(r);
    r.Field("Size", _size);
}

void SphereCollider::SetRadius(float radius) {
    if (_radius == radius) return;
    _radius = radius;
    ShapeChanged();
}

void SphereCollider::Read(FieldReader& r) {
    Collider::Read(r);
    r.Field("Radius", _radius);
}

void CapsuleCollider::SetRadius(float radius) {
    if (_radius == radius) return;
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (_height == height) return;
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::Read(FieldReader& r) {
    Collider::Read(r);
    r.Field("Radius", _radius);
    r.Field("Height", _height);
}

// Collider itself is left out: it is abstract and can't be created.
void RegisterPhysicsComponents() {
    ComponentRegistry::Register<BoxCollider>(BoxCollider::kTypeName);
    ComponentRegistry::Register<SphereCollider>(SphereCollider::kTypeName);
    ComponentRegistry::Register<CapsuleCollider>(CapsuleCollider::kTypeName);
    ComponentRegistry::Register<Rigidbody>(Rigidbody::kTypeName);
    ComponentRegistry::Register<Joint>(Joint::kTypeName);
}

}  // namespace engine
