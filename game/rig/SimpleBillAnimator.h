// The shooter's hands on its weapon: each frame the right hand goes to the weapon's
// right-hand socket, the left to the fore-grip while aiming and to the magazine while
// reloading (the fore-grip when the weapon has no magazine socket).
//
// The pass runs in LateUpdate, after the shooter's Update and the timed routines, and
// must come before the pose that reads the goals (list it before HumanoidPose on the
// shooter, as AIModule.HandApplyer is; it says so once otherwise). A hand without a
// socket has no goal.
#pragma once

#include <span>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"

namespace Tarvik {

enum class AnimationStates { aiming = 0, reloading = 1 };
bool ParseEnum(std::string_view name, AnimationStates& out);
std::span<const std::string_view> EnumNames(AnimationStates);

class SimpleBillAnimator : public engine::Component {
public:
    COMPONENT_TYPE("Tarvik.SimpleBillAnimator")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void LateUpdate() override;  // the inverse-kinematics pass

    engine::ObjectRef weapon;
    engine::ObjectRef rightHand;
    engine::ObjectRef leftHand;
    engine::ObjectRef leftHandHolder;
    engine::Handle<engine::Animator> animator;  // the shooter's
    AnimationStates curState = AnimationStates::aiming;

    void MakeReloading() { curState = AnimationStates::reloading; }
    void EndReloading() { curState = AnimationStates::aiming; }
};

}  // namespace Tarvik
