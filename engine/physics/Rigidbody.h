// A simulated body. With it, the colliders of its object move under gravity, forces
// and collisions, and the simulation writes the object's pose after every step. A
// kinematic body is not moved by the simulation: it follows its transform and pushes
// dynamic bodies out of its way; without colliders (and without a joint to a dynamic
// body) it has nothing to push and stays out of the simulation until that changes (its
// Velocity is then the one last set, not its motion). The body's centre of mass is the
// object's origin.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btRigidBody;

namespace engine {

namespace physics_detail {
struct Impl;
struct Record;
}  // namespace physics_detail

class Rigidbody : public Component {
public:
    COMPONENT_TYPE("Rigidbody")
    ~Rigidbody() override;

    float Mass() const { return _mass; }  // kilograms, > 0
    void SetMass(float mass);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool use);
    // Linear damping: the fraction of its speed the body loses each second (0..1).
    // Falling at drag d from rest with step dt, speed settles at g·dt / (1 - (1-d)^dt):
    // about 4.3 m/s at 0.9, a parachute.
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }  // the same for spin
    void SetAngularDrag(float drag);
    bool IsKinematic() const { return _isKinematic; }
    void SetKinematic(bool kinematic);
    // No rotation from collisions, torques or off-centre impulses.
    bool FreezeRotation() const { return _freezeRotation; }
    void SetFreezeRotation(bool freeze);
    // How hard its contacts resist it rolling (turning about an axis in the contact
    // plane) and spinning (about the contact normal), >= 0; 0 lets a ball roll and a
    // top spin for ever. Against the level it acts at half strength: roughly the lever
    // arm in metres of a torque of that times the contact force. A little lets round
    // things (a helmet, a fallen limb) come to rest and sleep.
    float RollingFriction() const { return _rollingFriction; }
    void SetRollingFriction(float friction);
    float SpinningFriction() const { return _spinningFriction; }
    void SetSpinningFriction(float friction);

    // Metres per second. Setting wakes the body; kinematic bodies ignore it.
    Vec3 Velocity() const;
    void SetVelocity(const Vec3& velocity);
    // Radians per second about world axes.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(const Vec3& velocity);

    // Forces (newtons) act over the next fixed step; impulses (newton-seconds) change
    // the velocity at once. "AtPosition" ones act at a world point and may spin the body.
    // None has an effect on a kinematic body or one outside the simulation.
    void AddForce(const Vec3& force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint);
    void AddImpulse(const Vec3& impulse);
    void AddImpulseAtPosition(const Vec3& impulse, const Vec3& worldPoint);
    // A force (acting over the next fixed step) of up to `force` along the line from the explosion to the body's centre,
    // falling off linearly to zero at `radius` (none beyond it; radius 0: no fall-off).
    // `upwardsModifier` moves the apparent centre of the explosion that far down, so
    // the push also lifts.
    void AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier = 0);

    bool IsSleeping() const;
    void WakeUp();
    // Stops the body and puts it to sleep now, as if it had been still long enough. It
    // wakes as any sleeping body does: touched by an awake one, pushed or moved.
    void Sleep();

    // Fields "Mass", "UseGravity", "Drag", "AngularDrag", "IsKinematic", "FreezeRotation",
    // "RollingFriction", "SpinningFriction".
    void Read(FieldReader& r) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::Impl;
    void Changed();
    btRigidBody* Pushable();

    float _mass = 1;
    bool _useGravity = true;
    float _drag = 0;
    float _angularDrag = 0.05f;
    bool _isKinematic = false;
    bool _freezeRotation = false;
    float _rollingFriction = 0.1f;
    float _spinningFriction = 0.1f;
    // Kept while outside the simulation, handed to the body when it enters.
    Vec3 _velocity{0};
    Vec3 _angularVelocity{0};
    physics_detail::Impl* _physics = nullptr;  // set while registered
    physics_detail::Record* _record = nullptr;
};

}  // namespace engine
