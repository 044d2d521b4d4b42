// Poses a blocky humanoid from its Animator: the child limbs Pelvis, Torso, Head,
// ArmL, ArmR, LegL and LegR are turned about their joints. Every LateUpdate, while the
// Animator is enabled and active, the pose advances (walk phase, blends, one-shot
// motions); the limbs are written only when something reads them and calls Apply: the
// renderer before it draws, the ragdoll before it takes the limbs over. A headless
// match reads no pose and pays only for advancing it, and the limbs end up the same
// either way. With the Animator disabled (a dead character whose ragdoll physics now
// moves the limbs) the pose writes nothing.
//
// Animator parameters read:
//   float "speed"       walk cycle: stride and cadence grow with it (metres per second)
//   trigger "fire"      a short recoil of the arms and torso
//   trigger "reload"    the left arm fetches a magazine
//   trigger "pick"      a bend to pick something up
//   trigger "dance"     a dance loop, until the character walks, falls or acts
//   bool "falling", or controller "parachute"   hanging from the grips, arms up
//   controller "empty" (or none) vs any other   arms loose vs holding a gun
// Hand goals, when set, take the arms of the armed and hanging poses to them.
//
// Rest pose: each limb's local pose at Awake. Missing limbs are skipped.
#pragma once

#include <array>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class HumanoidPose : public Component {
public:
    COMPONENT_TYPE("HumanoidPose")
    void Read(FieldReader& r) override;
    void Awake() override;
    void LateUpdate() override;

    // Writes the pose of the last LateUpdate to the limbs, unless it is there already;
    // cheap to call again. A LateUpdate that finds the Animator disabled or gone drops
    // a pose nobody asked for, so a late call never overwrites limbs someone else moves.
    void Apply();
    // Whether a pose is waiting to be written.
    bool Pending() const { return _pending; }

    enum Limb { Pelvis, Torso, Head, ArmL, ArmR, LegL, LegR, kLimbCount };
    static const char* LimbName(Limb limb);

    Handle<Animator> Anim;          // the character's animator (content: a path, "." for the root)
    float fullStrideSpeed = 5;      // "speed" at which the stride reaches full size, m/s [Limit: > 0]
    // Metres per second that one unit of "speed" stands for: 1 when the controller
    // gives m/s, its top speed when it gives a share of it (the bots do).
    float speedScale = 1;           // [Limit: >= 0]

    // The limb's transform found at Awake, or null.
    Transform* LimbTransform(Limb limb) const;

private:
    struct Rigid {  // x -> q * x + t, in the character's space
        Quat q = IdentityQuat();
        Vec3 t{0};
    };
    struct LimbState {
        Handle<SceneObject> object;
        Vec3 restPosition{0};
        Quat restRotation = IdentityQuat();
        Vec3 joint{0};  // pivot in the character's space
        Vec3 lastPosition{0};
        Quat lastRotation = IdentityQuat();
    };
    struct Action {
        int seenCount = 0;   // trigger count already acted on
        float age = -1;      // seconds since it started; < 0 when idle
    };

    // What the arms reach for, in the character's space, as it was at the LateUpdate
    // the pending pose comes from (the goals may move before it is written).
    struct Reach {
        Vec3 point{0};
        bool found = false;
    };

    void Advance(Animator& anim, float dt);
    Quat ArmBase(Limb arm) const;
    Reach GoalInCharacterSpace(const ObjectRef& goal) const;
    void Write(Limb limb, const Rigid& pose);

    std::array<LimbState, kLimbCount> _limbs{};
    ObjectRef _gripLeft, _gripRight;  // the parachute's hand sockets, if any

    // Smoothed blend weights, 0..1.
    float _stride = 0, _armed = 0, _hanging = 0, _dance = 0;
    float _walkPhase = 0;    // radians
    float _clock = 0;        // seconds of pose time, for the loops
    bool _dancing = false;
    Action _fire, _reload, _pick, _danceTrigger;
    Reach _goal[2], _grip[2];  // left, right
    bool _pending = false;
};

}  // namespace engine
