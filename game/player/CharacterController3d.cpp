#include "game/player/CharacterController3d.h"

#include "game/weapons/WeaponController.h"

void CharacterController3d::Read(engine::FieldReader& r) { r.Field("Anim", Anim); }

void CharacterController3d::StartLogic() { _canInput = true; }

void CharacterController3d::BlockAfterEndGame() {
    if (WeaponController* w = CurrentWeapon.Get()) w->Object().SetActive(false);
    StopAllRoutines();
    _endGameBlock = true;
}

void CharacterController3d::Reload() {
    if (engine::Animator* a = Anim.Get()) a->SetTrigger("reload");
}

void CharacterController3d::SetWeapon(WeaponController* wc, bool setRifle) {
    CurrentWeapon = engine::Handle<WeaponController>(wc);
    if (setRifle)
        if (engine::Animator* a = Anim.Get()) a->SetController("rifle");
}
