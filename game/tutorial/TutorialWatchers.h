// The tutorial's watchers: each checks one thing every frame while its object is
// active and calls its hook on the tutorial for as long as that holds. The step
// change switches the watcher's object off.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Content.h"
#include "game/weapons/WeaponName.h"

class BoxController;
class CharacterController3d;
class CharacterParameters;
class TutorialManager;

// The target shot down to NeedHealth: KillStep 0 FiredEnemy, 1 FiredEnemyAuto, 2
// FiredEnemyEpic (and the target is knocked away from the camera).
class KillEnemyPanel : public engine::Component {
public:
    COMPONENT_TYPE("KillEnemyPanel")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    static constexpr float kKnockImpulse = 5;

    int NeedHealth = 60;
    engine::Handle<CharacterParameters> Enemy;
    engine::Handle<TutorialManager> Manager;
    int KillStep = 0;
};

// The player holds a weapon of TargetWeapon's kind: PickedWeapon.
class FindWeapon : public engine::Component {
public:
    COMPONENT_TYPE("FindWeapon")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    engine::Handle<CharacterController3d> Char;
    WeaponName TargetWeapon = WeaponName::AK74;
    engine::Handle<TutorialManager> Manager;
};

// The loot box is open: OpenedBox.
class OpenBox : public engine::Component {
public:
    COMPONENT_TYPE("OpenBox")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    engine::Handle<BoxController> Box;
    engine::Handle<TutorialManager> Manager;
};
