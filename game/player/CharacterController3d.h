// The human player's character. For now it knows the calls of the match flow
// (StartLogic, BlockAfterEndGame) and answers its weapon; landing, the joystick and
// the camera kick come with the player-control work.
#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Content.h"
#include "game/core/ICharacter.h"

class WeaponController;

class CharacterController3d : public engine::Component, public ICharacter {
public:
    COMPONENT_TYPE("CharacterController3d")
    void Read(engine::FieldReader& r) override;

    engine::Handle<engine::Animator> Anim;
    engine::Handle<WeaponController> CurrentWeapon;

    void StartLogic();
    // Hides the held weapon, stops this component's timed routines, blocks input.
    void BlockAfterEndGame();

    void MakeShotShake() override { ++_shotShakes; }
    void Reload() override;
    void SetWeapon(WeaponController* wc, bool setRifle) override;
    // The pick-weapon button's animation: trigger "pick".
    void PickItem();
    // The pick-up animation of a weapon's display copy: it goes under the main camera,
    // flies in front of it over 0.7 s, drops away shrinking over 0.7 s, and is hidden.
    void AnimateWeapon(engine::Transform& weap);

    bool CanInput() const { return _canInput && !_endGameBlock; }
    bool EndGameBlocked() const { return _endGameBlock; }
    int ShotShakes() const { return _shotShakes; }

private:
    engine::Routine AnimateWeaponCor(engine::ObjectRef weap);

    bool _canInput = false;
    bool _endGameBlock = false;
    int _shotShakes = 0;
};
