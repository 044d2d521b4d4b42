/*
 * Copies a weapon's parameters into the state that the shooter fires from, refilling rounds and
 * beam time each time a weapon is taken.
 */
#include "game/rig/RigWeaponState.h"

#include "game/rig/WeaponComponentContainer.h"

namespace Tarvik {

void RigWeaponState::Load(WeaponComponentContainer& weapon) {
    gunAnimator = engine::Handle<engine::Animator>(weapon.GetAnimator());
    if (engine::Animator* gun = gunAnimator.Get()) gun->SetFloat("FireSpeed", weapon.fireAnimationSpeed);
    curBullets = bulletsMax = weapon.bulletsInHolder;
    fireSocket = weapon.GetFireSocket();
    fireRate = weapon.fireRate;
    // 600 shots a minute gives 0.1 s. A rate of zero would divide by zero, so fireDelta then stays
    // as it was.
    if (fireRate > 0) fireDelta = 60.0f / static_cast<float>(fireRate);
    bullet = weapon.bullet;
    muzzle = weapon.muzzle;
    curBarrel = maxBarrel = weapon.barrelSize;
    triggerMode = weapon.triggerMode;
    bullets = weapon.GetBullets();
    // Cleared first, so a weapon without a drum does not keep the last one's holder. With a drum,
    // the cartridge count overrides bulletsInHolder: 6 cartridges make both figures 6. The holder
    // is the first cartridge's parent.
    bulletsHolder = {};
    if (!bullets.empty()) {
        bulletsMax = curBullets = static_cast<int>(bullets.size());
        const engine::SceneObject* first = bullets.front().Get();
        const engine::Transform* parent = first ? first->GetTransform().Parent() : nullptr;
        bulletsHolder = parent ? parent->Object().Ref() : engine::ObjectRef();
    }
    laser = curBarrel != 0;
}

void RigWeaponState::ReadState(engine::FieldReader& r) {
    r.Field("GunAnimator", gunAnimator);
    r.Field("BulletsMax", bulletsMax);
    r.Field("CurBullets", curBullets);
    r.Field("CurBarrel", curBarrel);
    r.Field("MaxBarrel", maxBarrel);
    r.Field("FireSocket", fireSocket);
    r.Field("FireRate", fireRate);
    r.Field("ReadyToFire", readyToFire);
    r.Field("FireDelta", fireDelta);
    r.Field("Bullet", bullet);
    r.Field("Muzzle", muzzle);
    r.Field("TriggerMode", triggerMode);
    r.Field("LookAt", lookAt);
}

}  // namespace Tarvik
