/*
 * Hands the weapon's grip sockets to the animator as hand goals, every frame in LateUpdate.
 * Whoever takes a weapon fills the socket fields, and MakeReloading and EndReloading choose the
 * left hand's socket through curState.
 */
#include "game/rig/SimpleBillAnimator.h"

#include <array>

#include "engine/anim/HumanoidPose.h"
#include "engine/core/Log.h"

namespace Tarvik {

namespace {
// The order has to match AnimationStates, because ParseEnum casts the index: "reloading" at 1
// becomes value 1.
constexpr std::array<std::string_view, 2> kStateNames = {"aiming", "reloading"};
}

bool ParseEnum(std::string_view name, AnimationStates& out) {
    for (std::size_t i = 0; i < kStateNames.size(); ++i)
        if (kStateNames[i] == name) {
            out = static_cast<AnimationStates>(i);
            return true;
        }
    return false;
}

std::span<const std::string_view> EnumNames(AnimationStates) { return kStateNames; }

void SimpleBillAnimator::Read(engine::FieldReader& r) {
    r.Field("Weapon", weapon);
    r.Field("RightHand", rightHand);
    r.Field("LeftHand", leftHand);
    r.Field("LeftHandHolder", leftHandHolder);
    r.Field("Animator", animator);
    r.Field("CurState", curState);
}

void SimpleBillAnimator::Start() {
    const engine::Animator* anim = animator.Get();
    if (!anim) return;
    // Components are walked in list order: meeting this one first ends the search, while meeting a
    // HumanoidPose first means the pose is listed earlier and brings the warning.
    for (const auto& c : anim->Object().Components()) {
        if (c.get() == this) break;
        if (dynamic_cast<engine::HumanoidPose*>(c.get())) {
            engine::Log::Warning("Attention! The hands are set after the pose on :" + Name() +
                                 "; list Tarvik.SimpleBillAnimator before HumanoidPose");
            break;
        }
    }
}

void SimpleBillAnimator::LateUpdate() {
    engine::Animator* anim = animator.Get();
    if (!anim) return;
    anim->rightHandGoal = rightHand.Alive() ? rightHand : engine::ObjectRef();
    engine::ObjectRef left = leftHand;
    if (curState == AnimationStates::reloading && leftHandHolder.Alive()) left = leftHandHolder;
    anim->leftHandGoal = left.Alive() ? left : engine::ObjectRef();
}

}  // namespace Tarvik
