// A bot's body: how its brain and behaviours move, animate, arm and fire it. It owns
// the landing: the bot hangs under its parachute until it has come to rest, then the
// body folds the chute, draws the pistol, walks a few steps toward the map's centre
// and switches the brain on.
//
// Two ways to move: the navigation agent steers along a path to a destination, or a
// behaviour translates the bot along its forward axis (MoveCharacterForward). Once
// landed the main body is kinematic: the agent keeps it on the mesh, physics no longer
// pushes it.
#pragma once

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"
#include "game/core/ICharacter.h"

class CharacterParameters;
class Parachute;
class WeaponController;
namespace engine {
class NavMeshAgent;
}

namespace AIModule {

class AIController;
class AimModule;
class HandApplyer;

class EnemyController : public engine::Component, public ICharacter {
public:
    COMPONENT_TYPE("AIModule.EnemyController")
    void Read(engine::FieldReader& r) override;

    float MoveSpeed = 3;  // MoveCharacterForward at coefficient 1, m/s
    engine::Handle<Parachute> Para;
    engine::Handle<AimModule> Aim;
    engine::Handle<AIController> Ai;
    engine::Handle<engine::Animator> Anim;
    std::string WeaponedAnim = "rifle";  // the armed set of animations
    std::string EmptyAnim = "empty";     // from the first frame on, the pistol too
    engine::Handle<CharacterParameters> Params;
    engine::Handle<engine::NavMeshAgent> Agent;
    engine::Handle<HandApplyer> Hander;
    engine::ObjectRef WeaponSocket;
    engine::Handle<WeaponController> CurrentWeapon;
    engine::Handle<WeaponController> DefaultWeapon;
    engine::ObjectRef _socket;        // where the landing dust appears
    engine::TemplateRef _dropVFX;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Walk to `pos` through the agent (nothing before landing or after death).
    void SayMoveToTarget(const engine::Vec3& pos);
    void ClearMoveOrder();
    void MoveCharacterForward(float coef);
    void SetFiring(bool val);
    // The current behaviour hands control back to the brain.
    void EndCurrentLogicItself();

    void MakeShotShake() override {}
    void Reload() override;
    void SetWeapon(WeaponController* wc, bool setRifle) override;

    void Death();
    bool Dead() const { return _dead; }
    bool Landed() const { return _landed; }
    // Where it came to rest under its chute.
    const engine::Vec3& LandedAt() const { return _landedAt; }
    // Landed on a roof (3 m or more up), and whether it has walked down to the street
    // since (been below 1 m).
    bool LandedOnRoof() const { return _landed && _landedAt.y >= 3; }
    bool CameDown() const { return _cameDown; }
    float LandedTime() const { return _landedTime; }      // game clock
    float CameDownTime() const { return _cameDownTime; }  // game clock, when CameDown
    // The brain runs: landed, the walk after it done.
    bool Active() const { return _active; }
    // Moved by a behaviour this frame (MoveCharacterForward with a coefficient not 0).
    bool MovedDirectlyThisFrame() const;

private:
    engine::Routine CheckForLanding();
    engine::Routine SetWeaponCor(engine::Handle<WeaponController> wc, bool setRifle);
    bool AgentActive() const;

    bool _dead = false;
    bool _landed = false;
    engine::Vec3 _landedAt{0};
    bool _cameDown = false;
    float _landedTime = 0, _cameDownTime = 0;
    bool _active = false;
    std::uint64_t _directMoveFrame = ~std::uint64_t(0);
};

}  // namespace AIModule
