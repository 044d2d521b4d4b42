// A weapon of the rig: its parameters (magazine, beam time, rate, projectile and
// muzzle flash templates, trigger mode) and where to find its animator and sockets.
//
// The animator and the socket holder default to the first ones on or under the
// weapon's object (inactive ones included: a holstered weapon is asked too). They are
// looked up on the first frame, or at the first question if that comes earlier (the
// shooter installs its weapon on its own first frame, which may come first).
#pragma once

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"
#include "game/rig/WeaponContainer.h"

namespace Tarvik {

class WeaponComponentContainer : public engine::Component {
public:
    COMPONENT_TYPE("Tarvik.WeaponComponentContainer")
    void Read(engine::FieldReader& r) override;
    void Start() override;

    engine::Handle<engine::Animator> animator;
    engine::Handle<WeaponContainer> container;
    int bulletsInHolder = 30;   // magazine size
    float barrelSize = 0;       // seconds of beam; non-zero makes a beam weapon
    int fireRate = 30;          // shots per minute; 0 or less: no automatic fire
    engine::TemplateRef bullet;
    engine::TemplateRef muzzle;
    float fireAnimationSpeed = 1;  // the gun animator's "FireSpeed"
    bool triggerMode = false;      // true: fires while the button is held

    // The socket or animator, or none; each but GetBullets logs a warning naming this
    // object when it has none, and answers anyway.
    engine::ObjectRef GetFireSocket();
    engine::Animator* GetAnimator();
    engine::ObjectRef GetRightHand();
    engine::ObjectRef GetLeftHand();
    engine::ObjectRef GetLeftHolderHand();
    std::vector<engine::ObjectRef> GetBullets();

private:
    void Resolve();
    engine::ObjectRef Socket(engine::ObjectRef WeaponContainer::*field, const char* warning);
    bool _resolved = false;
};

}  // namespace Tarvik
