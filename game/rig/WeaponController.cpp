/*
 * Fills its own weapon state from the weapon's parameters: Start settles which container to use,
 * then Init loads from it.
 */
#include "game/rig/WeaponController.h"

#include "engine/core/Log.h"

namespace Tarvik {

void WeaponController::Read(engine::FieldReader& r) {
    r.Field("Container", Container);
    ReadState(r);
}

void WeaponController::Start() {
    if (!Container) Container = engine::Handle<WeaponComponentContainer>(Object().GetComponent<WeaponComponentContainer>());
    Init();
}

// Does not search for the container itself: called before Start with none set, it only warns and
// leaves the state as it was.
void WeaponController::Init() {
    WeaponComponentContainer* weapon = Container.Get();
    if (!weapon) {
        engine::Log::Warning("Attention! There is no weapon container attached to :" + Name());
        return;
    }
    Load(*weapon);
}

void WeaponController::RotateWeapon(const engine::Vec3& hit) {
    if (WeaponComponentContainer* weapon = Container.Get()) weapon->GetTransform().LookAt(hit);
}

}  // namespace Tarvik
