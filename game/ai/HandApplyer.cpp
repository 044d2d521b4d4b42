/*
 * Each LateUpdate copies the live hand sockets into the animator's hand goals and remembers in
 * _leftGoal and _rightGoal what it wrote, so that it later withdraws only its own goals. Start
 * merely reports a bad setup; LateUpdate looks the animator up again each frame and does nothing
 * while there is none.
 */
#include "game/ai/HandApplyer.h"

#include "engine/anim/HumanoidPose.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace AIModule {

namespace {
void Pin(engine::ObjectRef& goal, const engine::ObjectRef& socket, engine::ObjectRef& mine) {
    if (socket.Alive()) {
        // A live socket replaces whatever goal is there, even one set by somebody else; the copy
        // kept in mine is what a later frame compares with.
        goal = mine = socket;
        return;
    }
    // Ids compare, so a goal whose socket has since been destroyed still reads as ours.
    if (goal == mine) goal = {};
    mine = {};
}
}  // namespace

void HandApplyer::Read(engine::FieldReader& r) {
    r.Field("Anim", Anim);
    r.Field("LeftHandSocket", LeftHandSocket);
    r.Field("RightHandSocket", RightHandSocket);
    r.Field("TurnedOnIK", _turnedOnIK);
}

void HandApplyer::Start() {
    engine::Animator* anim = Anim.Get();
    if (!anim) {
        engine::Log::Warning("Attention! There is no animator attached to the hands of :" + Name());
        return;
    }
    // The pose on the animator's object reads the goals in its own LateUpdate.
    for (const auto& c : anim->Object().Components()) {
        // Meeting this component before any pose means the order is right, so the search can stop.
        if (c.get() == this) break;
        if (dynamic_cast<engine::HumanoidPose*>(c.get())) {
            engine::Log::Warning("Attention! The hands are set after the pose on :" + Name() +
                                 "; list HandApplyer before HumanoidPose");
            break;
        }
    }
}

void HandApplyer::LateUpdate() {
    if (!_turnedOnIK) return;
    engine::Animator* anim = Anim.Get();
    if (!anim) return;
    Pin(anim->leftHandGoal, LeftHandSocket, _leftGoal);
    Pin(anim->rightHandGoal, RightHandSocket, _rightGoal);
}

void HandApplyer::TurnOffIK() {
    _turnedOnIK = false;
    _leftGoal = _rightGoal = {};
    if (engine::Animator* anim = Anim.Get()) anim->leftHandGoal = anim->rightHandGoal = {};
}

}  // namespace AIModule
