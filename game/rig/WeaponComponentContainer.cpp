/*
 * Answers questions about a weapon's animator and sockets. Each getter first calls Resolve, so it
 * works before Start as well as after. The three single-socket getters then share Socket, which
 * reads the chosen field and logs when there is nothing to return. GetAnimator does its own check,
 * and GetBullets returns its list without a warning.
 */
#include "game/rig/WeaponComponentContainer.h"

#include "engine/core/Log.h"

namespace Tarvik {

void WeaponComponentContainer::Read(engine::FieldReader& r) {
    r.Field("Animator", animator);
    r.Field("Container", container);
    r.Field("BulletsInHolder", bulletsInHolder);
    r.Field("BarrelSize", barrelSize);
    r.Field("FireRate", fireRate);
    r.Field("Bullet", bullet);
    r.Field("Muzzle", muzzle);
    r.Field("FireAnimationSpeed", fireAnimationSpeed);
    r.Field("TriggerMode", triggerMode);
}

void WeaponComponentContainer::Start() { Resolve(); }

void WeaponComponentContainer::Resolve() {
    if (_resolved) return;
    // Set before the search and kept whatever its result: a weapon without these parts is searched
    // once, not at every question. A part added under the weapon later is therefore not picked up
    // by itself.
    _resolved = true;
    // Handles set in the data are kept; only unset ones are searched for.
    if (!container) container = engine::Handle<WeaponContainer>(Object().GetComponentInChildren<WeaponContainer>(true));
    if (!animator) animator = engine::Handle<engine::Animator>(Object().GetComponentInChildren<engine::Animator>(true));
}

// The pointer to member selects which socket to read, so the getters differ only in field and
// warning text.
engine::ObjectRef WeaponComponentContainer::Socket(engine::ObjectRef WeaponContainer::*field, const char* warning) {
    Resolve();
    const WeaponContainer* c = container.Get();
    // A missing container and an unset field both end as an empty reference, and so give the same
    // warning.
    engine::ObjectRef socket = c ? c->*field : engine::ObjectRef();
    if (!socket) engine::Log::Warning(std::string(warning) + Object().Name());
    return socket;
}

engine::ObjectRef WeaponComponentContainer::GetFireSocket() {
    return Socket(&WeaponContainer::fireSocket, "Attention! There is no fire socket attached to :");
}

engine::Animator* WeaponComponentContainer::GetAnimator() {
    Resolve();
    engine::Animator* a = animator.Get();
    if (!a) engine::Log::Warning("Attention! There is no animator attached to :" + Object().Name());
    return a;
}

engine::ObjectRef WeaponComponentContainer::GetRightHand() {
    return Socket(&WeaponContainer::rightHandPosition, "Attention! There is no right hand position socket for :");
}

engine::ObjectRef WeaponComponentContainer::GetLeftHand() {
    return Socket(&WeaponContainer::leftHandPosition, "Attention! There is no left hand position socket for :");
}

engine::ObjectRef WeaponComponentContainer::GetLeftHolderHand() {
    return Socket(&WeaponContainer::holderReloadingPosition,
                  "Attention! There is no left holder hand position socket for :");
}

std::vector<engine::ObjectRef> WeaponComponentContainer::GetBullets() {
    Resolve();
    const WeaponContainer* c = container.Get();
    // Returns a copy, so changing the list does not alter the container's own; without a container
    // it is empty.
    return c ? c->bullets : std::vector<engine::ObjectRef>{};
}

}  // namespace Tarvik
