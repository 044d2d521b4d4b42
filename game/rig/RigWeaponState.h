// What the rig knows about the weapon in hand, as the shooter and the per-weapon
// controller both hold it, and how it is loaded from a weapon's parameters.
#pragma once

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"

namespace Tarvik {

class WeaponComponentContainer;

struct RigWeaponState {
    engine::Handle<engine::Animator> gunAnimator;
    int bulletsMax = 10;
    int curBullets = 10;
    float curBarrel = 0;  // seconds of beam left
    float maxBarrel = 0;
    engine::ObjectRef fireSocket;
    int fireRate = 0;     // shots per minute
    bool readyToFire = true;
    float fireDelta = 0;  // seconds between shots, from a positive fireRate
    engine::TemplateRef bullet;
    engine::ObjectRef bulletInstance;  // the beam while it is out
    engine::TemplateRef muzzle;
    engine::ObjectRef muzzleInstance;
    bool laser = false;
    bool firing = false;
    bool triggerMode = false;
    bool lookAt = true;
    std::vector<engine::ObjectRef> bullets;  // a drum's cartridges
    engine::ObjectRef bulletsHolder;         // the drum they sit in
    int curIndex = 0;                        // the next cartridge to fire
    bool reloading = false;

    // Takes the weapon's animator (and sets its "FireSpeed"), magazine, fire socket,
    // rate, templates, beam time, trigger mode and drum: everything but the hands and
    // the label. A drum's cartridges, when it has any, are its capacity.
    void Load(WeaponComponentContainer& weapon);
    void ReadState(engine::FieldReader& r);
};

}  // namespace Tarvik
