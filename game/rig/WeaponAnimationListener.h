// Takes a gun's animation events: "HolderChanged" (the magazine is in) and
// "ReloadingEnded" (the reload is over: the shooter's left hand goes back to aiming).
// Sits on the gun's animator object, below the shooter.
#pragma once

#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"

namespace Tarvik {

class PlayerController;

class WeaponAnimationListener : public engine::Component, public engine::AnimationEventReceiver {
public:
    COMPONENT_TYPE("Tarvik.WeaponAnimationListener")
    void Read(engine::FieldReader& r) override;
    void Start() override;  // finds the shooter on this object or a parent, if not set

    engine::Handle<PlayerController> playerController;

    void HolderChanged();
    void ReloadingEnded();
    void OnAnimationEvent(std::string_view name) override;
};

}  // namespace Tarvik
