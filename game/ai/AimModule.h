// Target finding and predictive aiming, shared by the player and the bots. Its owner
// calls TickFindTarget once (or twice) a frame: while no target is held it searches the
// roster a few times a second for the nearest visible living character; a held target
// is checked every frame, the body is turned toward where it will be when a shot
// arrives, and it is dropped after staying out of sight for a grace time. The owner
// hands GetPosition() to its weapon as the target.
//
// Visible means, in this order: a muzzle to look from (FiringSocket set), the target
// alive, (with SeeTargetLogic) within MaxAimingDistance of this object and inside
// SeeTargetAngle of the eye's forward axis, and a clear line from the muzzle to one of
// its CheckVisibilitySockets against VisMask.
#pragma once

#include <cstdint>

#include "engine/core/Content.h"
#include "engine/core/Curve.h"

class CharacterParameters;

namespace AIModule {

class AimModule : public engine::Component {
public:
    COMPONENT_TYPE("AIModule.AimModule")
    void Read(engine::FieldReader& r) override;

    static inline bool DEBUG_MODE = false;   // test results in the log, sight lines drawn
    static inline bool DEBUG_MODE2 = false;  // a step-by-step trace of the search

    float SeeTargetAngle = 90;        // degrees from the eye's forward axis, exclusive
    bool SeeTargetLogic = false;      // range and view-angle test; off: neither is tested
    float MaxAimingDistance = 18;     // metres from this object, inclusive
    float FindTargetDelay = 0.2f;     // seconds between searches while no target is held
    float _findTargetTime = 0;        // countdown to the next search: the first call searches
    engine::Handle<CharacterParameters> Target;
    engine::Vec3 _targetPosition{0};  // predicted aim point, refreshed whenever the body turns
    float WaitForTargetAgain = 0.5f;  // seconds a held target may stay out of sight
    float _currentWaitForTarget = 0.6f;
    float MaxAimSpeed = 70;           // degrees per second the body turns
    engine::ObjectRef Char;           // the body that is turned; none: this object
    engine::ObjectRef FiringSocket;   // start of the sight lines: the held weapon's muzzle
    engine::Curve DistanceForwardFixer;  // lead in frames of the target's movement, by squared distance
    engine::ObjectRef RaycastSocket;  // the eye of the view test; none: this object
    std::uint32_t VisMask = 1u << 0;  // layers that block a sight line (the level's by default)
    float BulletSpeed = 100;          // the lead scales with 100 / BulletSpeed

    // True when a target is held, passed every test this frame and the body was turned
    // toward it. Advances the countdowns by the frame time: each call is a step.
    bool TickFindTarget();
    CharacterParameters* GetTarget() const;
    const engine::Vec3& GetPosition() const { return _targetPosition; }

    // The steps of TickFindTarget, public for the owners' tests.
    void FindTarget();
    bool CheckForTarget(const CharacterParameters& target);
    bool PerformSeeTarget(const engine::Transform& target);
    bool RaycastToTarget(const CharacterParameters& target);
    void RotateToTarget();

private:
    const engine::Transform& Eye() const;
    engine::Transform& Body() const;
    float FrameTime() const;
};

}  // namespace AIModule
