// A weapon lying on the ground. The same object carries the weapon's WeaponController,
// so taking it hands that very object to the character. The player takes it through
// the HUD's pick-weapon button, shown while the player stands in its trigger volume; a
// bot reserves it (SetPicked, and DropManager::GunPicked), walks to it and equips it.
//
// Lying (trigger on, not Picked) -> reserved by a bot (Picked, Owner set; still lying
// and still offered to the player) -> equipped (trigger and component off; the object
// is its holder's weapon from then on).
#pragma once

#include "engine/core/Content.h"
#include "game/weapons/WeaponName.h"

namespace engine {
class Collider;
}
namespace AIModule {
class EnemyController;
}
class PickingFx;

class WeaponItem : public engine::Component {
public:
    COMPONENT_TYPE("WeaponItem")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    engine::ObjectRef _player;                 // who entered the trigger last, tagged "Player"
    engine::Handle<::PickingFx> PickingFx;     // the glow under the weapon
    engine::Handle<engine::Collider> Col;      // the trigger volume
    engine::ObjectRef AnimatedWeap;            // display copy that flies to the player's camera
    engine::ObjectRef PickVFX;                 // shown where the weapon lay when it is taken
    WeaponName Weap = WeaponName::NFP90;       // what the pick-weapon button shows
    WeaponColor WeapCol = WeaponColor::None;
    bool Picked = false;                       // taken or reserved
    engine::ObjectRef Owner;                   // the bot that reserved it

    // To the player who entered the trigger last: the display copy flies to the camera
    // and the player's controller mounts the weapon; it leaves DropManager::Guns.
    // Refused (logged) when no player has entered or the object has no WeaponController.
    void Equip();
    // To a bot, which reserved it and took it off DropManager::Guns before.
    void Equip(AIModule::EnemyController& en);
    void SetPicked(engine::ObjectRef owner);

private:
    // The steps both Equips begin with: the pick effect and the display copy leave the
    // weapon where it lies, the glow goes out, the weapon gets its own size back.
    void LeaveTheGround();
};
