#include "game/player/CharacterController3d.h"

#include "engine/core/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"
#include "game/weapons/WeaponController.h"

namespace {
// Camera-space waypoints of the display copy: held up in view, then dropped out of it.
const engine::Vec3 kShownAt{0.2f, -0.25f, 1.1f};
const engine::Vec3 kPutAwayAt{0.5f, -0.9f, 0.9f};
constexpr float kLeg = 0.7f;  // seconds each way
}  // namespace

void CharacterController3d::Read(engine::FieldReader& r) { r.Field("Anim", Anim); }

void CharacterController3d::StartLogic() { _canInput = true; }

void CharacterController3d::BlockAfterEndGame() {
    if (WeaponController* w = CurrentWeapon.Get()) w->Object().SetActive(false);
    StopAllRoutines();
    _endGameBlock = true;
}

void CharacterController3d::Reload() {
    if (engine::Animator* a = Anim.Get()) a->SetTrigger("reload");
}

void CharacterController3d::SetWeapon(WeaponController* wc, bool setRifle) {
    CurrentWeapon = engine::Handle<WeaponController>(wc);
    if (setRifle)
        if (engine::Animator* a = Anim.Get()) a->SetController("rifle");
}

void CharacterController3d::PickItem() {
    if (engine::Animator* a = Anim.Get()) a->SetTrigger("pick");
}

void CharacterController3d::AnimateWeapon(engine::Transform& weap) {
    StartRoutine(AnimateWeaponCor(weap.Object().Ref()));
}

engine::Routine CharacterController3d::AnimateWeaponCor(engine::ObjectRef weap) {
    engine::SceneObject* copy = weap.Get();
    if (!copy) co_return;
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        copy->SetActive(false);  // nowhere to fly to
        co_return;
    }
    engine::Transform& t = copy->GetTransform();
    t.SetParent(&camera->GetTransform(), true);
    engine::Tween::MoveLocal(t, kShownAt, kLeg);
    engine::Tween::RotateLocal(t, engine::Vec3(0), kLeg);
    co_await engine::Wait::Seconds(kLeg);
    if (!weap.Get()) co_return;
    engine::Tween::MoveLocal(t, kPutAwayAt, kLeg);
    engine::Tween::Scale(t, 0.0f, kLeg);
    co_await engine::Wait::Seconds(kLeg);
    if (engine::SceneObject* done = weap.Get()) done->SetActive(false);
}
