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

    bool CanInput() const { return _canInput && !_endGameBlock; }
    bool EndGameBlocked() const { return _endGameBlock; }
    int ShotShakes() const { return _shotShakes; }

private:
    bool _canInput = false;
    bool _endGameBlock = false;
    int _shotShakes = 0;
};
