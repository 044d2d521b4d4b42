// One weapon's own copy of the rig's weapon state, for weapons that keep theirs
// apart from the shooter's: Init loads it from the weapon's parameters as the shooter
// does (without hands or label), RotateWeapon aims the weapon at a point. Init runs
// on the first frame too, once the weapon's container is there.
#pragma once

#include "engine/core/Content.h"
#include "game/rig/RigWeaponState.h"
#include "game/rig/WeaponComponentContainer.h"

namespace Tarvik {

class WeaponController : public engine::Component, public RigWeaponState {
public:
    COMPONENT_TYPE("Tarvik.WeaponController")
    void Read(engine::FieldReader& r) override;
    void Start() override;

    engine::Handle<WeaponComponentContainer> Container;  // none: the one on this object

    void Init();
    // Turns the container's object to look at `hit`.
    void RotateWeapon(const engine::Vec3& hit);
};

}  // namespace Tarvik
