// Pins a character's hands to sockets (the parachute's grips while falling, the held
// gun's grip once armed) through its Animator's hand goals, which the humanoid pose
// reaches for. Shared by the player and the bots.
//
// The pass runs in LateUpdate, after every Update and timed routine of the frame, so a
// socket set anywhere up to then is what the pose reaches for in that same frame. It
// must come before the pose's own LateUpdate, which reads the goals: both are on the
// character's root and run in creation order, so HandApplyer is listed before
// HumanoidPose (created the other way round it says so once, and the hands follow a
// frame late). A socket set after the pose (at the end of the frame) counts from the
// next frame.
#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"

namespace AIModule {

class HandApplyer : public engine::Component {
public:
    COMPONENT_TYPE("AIModule.HandApplyer")
    void Read(engine::FieldReader& r) override;

    engine::Handle<engine::Animator> Anim;
    engine::ObjectRef LeftHandSocket;   // none: the left hand is not pinned by this component
    engine::ObjectRef RightHandSocket;
    bool _turnedOnIK = true;

    void Start() override;
    // The inverse-kinematics pass: while on, each hand with a live socket gets that
    // socket as its goal (weight 1). A hand without one is left alone: a goal this
    // component set before is withdrawn (weight 0), one set by anybody else stays.
    void LateUpdate() override;

    // Weight 0 on both hands: clears both goals and stops the pass for good.
    void TurnOffIK();
    void SetHand(const engine::ObjectRef& sock) { LeftHandSocket = sock; }

private:
    // Goals as this component last set them, to tell its own from others'.
    engine::ObjectRef _leftGoal, _rightGoal;
};

}  // namespace AIModule
