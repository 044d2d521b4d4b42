/*
 * Holds a body's settings and passes pushes on to the Bullet body that simulates it. Enabling
 * registers the component with its world's physics, disabling or destroying it unregisters it, and
 * between the two _physics is set. Setters store their value first and then tell the physics, so
 * they work in or out of the simulation. Forces, impulses and velocities go through Pushable(),
 * which gives null when nothing may be pushed, and the call then leaves the simulation alone.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::Impl;
using physics_detail::ToBt;


// The simulated body, when there is one and forces may act on it, thawed if it rested
// frozen.
btRigidBody* Rigidbody::Pushable() { return _physics ? _physics->PushableBody(_record) : nullptr; }

Rigidbody::~Rigidbody() {
    if (_physics) _physics->UnregisterBody(*this);
}

void Rigidbody::OnEnable() {
    // In a world without physics the component stays unregistered, and its setters only fill the
    // fields.
    if (Impl* p = Impl::Of(GetWorld())) p->RegisterBody(*this);
}

void Rigidbody::OnDisable() {
    if (_physics) _physics->UnregisterBody(*this);
}

void Rigidbody::Changed() {
    if (_physics) _physics->BodyChanged(*this);
}

void Rigidbody::SetMass(float mass) {
    // The negated test also refuses a mass that is not a number; after an error the old mass
    // stays.
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Error(Str("Rigidbody mass must be positive (", mass, " on '", Name(), "')"));
        return;
    }
    _mass = mass;
    Changed();
}

void Rigidbody::SetUseGravity(bool use) {
    _useGravity = use;
    Changed();
}

void Rigidbody::SetDrag(float drag) {
    _drag = drag;
    Changed();
}

void Rigidbody::SetAngularDrag(float drag) {
    _angularDrag = drag;
    Changed();
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    _freezeRotation = freeze;
    Changed();
}

void Rigidbody::SetRollingFriction(float friction) {
    // Negative values and NaN both fail the comparison and become 0.
    _rollingFriction = friction > 0 ? friction : 0.0f;
    Changed();
}

void Rigidbody::SetSpinningFriction(float friction) {
    _spinningFriction = friction > 0 ? friction : 0.0f;
    Changed();
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (_isKinematic == kinematic) return;
    _isKinematic = kinematic;
    // Cleared before the switch, so that no stored motion from the earlier mode is left in the
    // fields when the physics reads them.
    _velocity = _angularVelocity = Vec3(0);
    if (_physics) _physics->SwitchKinematic(*this);
}

Vec3 Rigidbody::Velocity() const {
    // The live body's value goes first: the field holds what was last set and does not follow the
    // simulation.
    if (_record && _record->body) return FromBt(_record->body->getLinearVelocity());
    return _velocity;
}

void Rigidbody::SetVelocity(const Vec3& velocity) {
    _velocity = velocity;
    if (btRigidBody* b = Pushable()) {
        b->setLinearVelocity(ToBt(velocity));
        b->activate(true);
    }
}

Vec3 Rigidbody::AngularVelocity() const {
    if (_record && _record->body) return FromBt(_record->body->getAngularVelocity());
    return _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& velocity) {
    _angularVelocity = velocity;
    if (btRigidBody* b = Pushable()) {
        // With rotation frozen the spin is kept in the field but not given to the body.
        if (!_freezeRotation) b->setAngularVelocity(ToBt(velocity));
        b->activate(true);
    }
}

void Rigidbody::AddForce(const Vec3& force) {
    if (btRigidBody* b = Pushable()) {
        b->applyCentralForce(ToBt(force));
        b->activate(true);
    }
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint) {
    if (btRigidBody* b = Pushable()) {
        // Bullet wants the arm from the centre of mass, not a world point: centre (0, 1, 0) and
        // point (0, 3, 0) give (0, 2, 0).
        b->applyForce(ToBt(force), ToBt(worldPoint) - b->getCenterOfMassPosition());
        b->activate(true);
    }
}

void Rigidbody::AddImpulse(const Vec3& impulse) {
    if (btRigidBody* b = Pushable()) {
        b->applyCentralImpulse(ToBt(impulse));
        b->activate(true);
    }
}

void Rigidbody::AddImpulseAtPosition(const Vec3& impulse, const Vec3& worldPoint) {
    if (btRigidBody* b = Pushable()) {
        b->applyImpulse(ToBt(impulse), ToBt(worldPoint) - b->getCenterOfMassPosition());
        b->activate(true);
    }
}

void Rigidbody::AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier) {
    // Out of reach, a frozen body is not thawed for nothing: measured before the push.
    if (!_record || !_record->body || !_record->Dynamic()) return;
    const Vec3 centre = FromBt(_record->body->getCenterOfMassPosition());
    const float distance = glm::length(centre - position);
    if (radius > 0 && distance > radius) return;
    // With radius 10, a centre 4 away gets 0.6 of the force; a radius of 0 or less gives full
    // force at any distance.
    const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // Pushing from below the real centre tilts the push upwards.
    const Vec3 apparent = position - Vec3(0, upwardsModifier, 0);
    // Reach and falloff use the real centre, only the direction uses the lowered one. A blast 2 m
    // to the side at the body's height, with modifier 2, pushes at 45 degrees up. A body exactly
    // at the apparent centre has no direction and goes straight up.
    Vec3 dir = NormalizedOrZero(centre - apparent);
    if (dir == Vec3(0)) dir = kUp;
    // A force over the next fixed step, like AddForce: 5000 moves a 10 kg limb at a
    // few metres per second, not hundreds.
    AddForce(dir * (force * falloff));
}

bool Rigidbody::IsSleeping() const {
    return _record && _record->body && !_isKinematic && !_record->body->isActive();
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Pushable()) b->activate(true);
}

void Rigidbody::Sleep() {
    if (!_record || !_record->body || _isKinematic || _record->frozenGroup) return;  // frozen: asleep already
    btRigidBody& b = *_record->body;
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.clearForces();
    // Forced, because the plain setter leaves a body alone whose deactivation is disabled.
    b.forceActivationState(ISLAND_SLEEPING);
    b.setDeactivationTime(0);
}

void Rigidbody::Read(FieldReader& r) {
    // Mass and the two frictions are read into locals, so a refused value is reported and the old
    // one stays.
    float mass = _mass;
    if (r.Field("Mass", mass)) {
        if (mass > 0)
            _mass = mass;
        else
            r.Error("Mass", "must be positive");
    }
    r.Field("UseGravity", _useGravity);
    r.Field("Drag", _drag);
    r.Field("AngularDrag", _angularDrag);
    r.Field("IsKinematic", _isKinematic);
    r.Field("FreezeRotation", _freezeRotation);
    float rolling = _rollingFriction, spinning = _spinningFriction;
    if (r.Field("RollingFriction", rolling)) {
        if (rolling >= 0)
            _rollingFriction = rolling;
        else
            r.Error("RollingFriction", "must not be negative");
    }
    if (r.Field("SpinningFriction", spinning)) {
        if (spinning >= 0)
            _spinningFriction = spinning;
        else
            r.Error("SpinningFriction", "must not be negative");
    }
}

}  // namespace engine
