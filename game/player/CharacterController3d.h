// The human player's character. Inert until StartLogic (the roster calls it once the
// player hangs at its spawn socket; a plane, at the drop): from then on it watches for
// the landing under the parachute, then drives the character from the axes
// "Horizontal" (turn, +1 to the right) and "Vertical" (walk forward or back), which
// the on-screen joystick, the keyboard, a gamepad or the autopilot feed. Aim and fire
// are automatic: while the player stands (both axes within 0.2 of centre) the aim
// module looks for a target and the weapon fires at it; moving stops the fire.
//
// Walking goes through the body's velocity when it has a dynamic rigid body, so walls
// stop the player and gravity keeps it on the ground; a body without one is moved
// along its forward axis directly.
#pragma once

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Content.h"
#include "game/core/ICharacter.h"

class CameraController;
namespace engine {
class Camera;
}
class Parachute;
class WeaponController;
namespace AIModule {
class AimModule;
class HandApplyer;
}  // namespace AIModule

class CharacterController3d : public engine::Component, public ICharacter {
public:
    COMPONENT_TYPE("CharacterController3d")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    static constexpr float MAX_NOT_AIMED_TIME = 0.4f;  // fire goes on this long after losing the target
    static constexpr float kStandingDeflection = 0.2f;  // axes within this of centre: standing

    float RotationSpeed = 120;  // degrees a second at full horizontal deflection
    float MoveSpeed = 3;        // metres a second at full vertical deflection
    engine::Handle<Parachute> Para;
    engine::Handle<CameraController> CamController;
    engine::Handle<WeaponController> CurrentWeapon;
    engine::Handle<AIModule::HandApplyer> Hander;
    engine::Handle<engine::Animator> Anim;
    std::string WeaponedAnim = "rifle";  // once a weapon from the ground is mounted
    std::string EmptyAnim = "pistol";    // from StartLogic on: falling, the default weapon
    engine::ObjectRef WeaponSocket;      // the hand socket a held weapon hangs from
    engine::ObjectRef WeaponSocketDemo1, WeaponSocketDemo2;  // pick-up animation waypoints, under the camera
    engine::Handle<AIModule::AimModule> Aim;
    engine::Handle<WeaponController> DefaultWeapon;  // given on landing
    engine::Vec2 FovValues{75, 68};      // x: resting field of view, y: right after a shot
    float DemoScale = 5;                 // the display copy's scale at WeaponSocketDemo1
    engine::ObjectRef _socket;           // where the landing effect appears
    engine::TemplateRef _dropVFX;        // the landing effect

    // Starts play: the landing watch, the air framing, input. Does nothing while the
    // component is disabled.
    void StartLogic();
    // The win: the held weapon's object off, hands free, routines stopped, input frozen.
    void BlockAfterEndGame();
    // The pick-weapon button's animation: trigger "pick".
    void PickItem();
    void Reload() override;
    // The camera kick: a short rotation shake and the field of view narrowed to
    // FovValues.y, recovering at 10 degrees a second.
    void MakeShotShake() override;
    // Mounts `wc` after 0.4 s (destroying the weapon then in hand) and parents it to
    // the hand 0.4 s later; `setRifle` switches to the armed animations.
    void SetWeapon(WeaponController* wc, bool setRifle) override;
    // The pick-up animation of a weapon's display copy: it goes under the camera, flies
    // to WeaponSocketDemo1 growing to 5 over 0.7 s, then to WeaponSocketDemo2 shrinking
    // to nothing over 0.7 s, when the HUD's inventory slot takes the weapon.
    void AnimateWeapon(engine::Transform& weap);

    bool CanInput() const { return _canInput && !_endGameBlock; }
    bool EndGameBlocked() const { return _endGameBlock; }
    bool Landed() const { return _landed; }
    bool Firing() const { return _firing; }
    int ShotShakes() const { return _shotShakes; }  // camera kicks so far
    bool AimedTarget() const { return _aimedTarget; }
    float NotAimedTime() const { return _currentlyNotAimedTime; }
    // The axes as read this frame (0 before landing).
    engine::Vec2 LastAxes() const { return _axes; }
    // Standing, as the aim logic reads the axes.
    static bool IsStanding(float h, float v) {
        return std::abs(h) <= kStandingDeflection && std::abs(v) <= kStandingDeflection;
    }

private:
    engine::Routine CheckForLanding();
    engine::Routine FovRecovery();
    engine::Routine SetWeaponCor(engine::Handle<WeaponController> wc, bool setRifle);
    engine::Routine AnimateWeaponCor(engine::ObjectRef weap);
    // Something the character can stand on is right under its feet.
    bool OnGround() const;
    engine::Vec2 ReadAndMove(float dt);
    void AimLogic(float h, float v, float dt);
    engine::Camera* Lens() const;
    engine::Transform* CameraTransform() const;

    float _currentlyNotAimedTime = 0;
    bool _aimedTarget = false;
    bool _firing = false;
    engine::RoutineHandle _fovCor;
    bool _endGameBlock = false;
    bool _canInput = false;
    bool _landed = false;
    engine::Vec2 _axes{0};
    int _shotShakes = 0;
};
