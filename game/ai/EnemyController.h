// A bot's body. For now it holds its weapon and answers the weapon's calls; landing,
// movement and the brain come with the bot work.
#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Content.h"
#include "game/core/ICharacter.h"

class WeaponController;

namespace AIModule {

class EnemyController : public engine::Component, public ICharacter {
public:
    COMPONENT_TYPE("AIModule.EnemyController")
    void Read(engine::FieldReader& r) override;

    engine::Handle<engine::Animator> Anim;
    engine::Handle<WeaponController> CurrentWeapon;

    void MakeShotShake() override {}
    void Reload() override;
    void SetWeapon(WeaponController* wc, bool setRifle) override;

    // The bot died: its routines stop.
    void Death();
    bool Dead() const { return _dead; }

private:
    bool _dead = false;
};

}  // namespace AIModule
