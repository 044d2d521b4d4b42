#include "game/ai/EnemyController.h"

#include "game/weapons/WeaponController.h"

namespace AIModule {

void EnemyController::Read(engine::FieldReader& r) { r.Field("Anim", Anim); }

void EnemyController::Reload() {
    if (engine::Animator* a = Anim.Get()) a->SetTrigger("reload");
}

void EnemyController::SetWeapon(WeaponController* wc, bool setRifle) {
    CurrentWeapon = engine::Handle<WeaponController>(wc);
    if (setRifle)
        if (engine::Animator* a = Anim.Get()) a->SetController("rifle");
}

void EnemyController::Death() {
    _dead = true;
    StopAllRoutines();
}

}  // namespace AIModule
