/*
 * Runs the human player from the parachute drop to the win: landing, walking, automatic fire,
 * weapon changes and the camera's kick. StartLogic turns input on and starts the landing watch,
 * which at touchdown mounts the default weapon through SetWeapon. Update takes the axes from
 * ReadAndMove and hands them to AimLogic, which works on CurrentWeapon; SetWeaponCor fills that
 * handle, and without a weapon AimLogic does nothing. What takes time runs as a routine that looks
 * its handles up again after a wait, since objects may go meanwhile. BlockAfterEndGame stops the
 * routines and shuts Update off.
 */
#include "game/player/CharacterController3d.h"

#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Pool.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/GameStartup.h"
#include "game/ai/AimModule.h"
#include "game/ai/HandApplyer.h"
#include "game/core/CharacterParameters.h"
#include "game/core/Parachute.h"
#include "game/player/CameraController.h"
#include "game/core/UIManager.h"
#include "game/ui/HUD.h"
#include "game/weapons/WeaponController.h"

namespace {
constexpr float kLeg = 0.7f;          // seconds of each leg of the pick-up animation
constexpr float kMountDelay = 0.4f;   // seconds before a weapon is taken, and again before it is in hand
// Compared with height change divided by frame time: in a 0.02 s frame, less than 0.01 m of
// movement counts as resting.
constexpr float kLandedSpeed = 0.5f;  // metres a second of height change that still counts as resting
// Slow frames needed in a row; a single faster one starts the count again.
constexpr int kRestFrames = 5;
}  // namespace

void CharacterController3d::Read(engine::FieldReader& r) {
    r.Field("RotationSpeed", RotationSpeed);
    r.Field("MoveSpeed", MoveSpeed);
    r.Field("Para", Para);
    r.Field("CamController", CamController);
    r.Field("Hander", Hander);
    r.Field("Anim", Anim);
    r.Field("WeaponedAnim", WeaponedAnim);
    r.Field("EmptyAnim", EmptyAnim);
    r.Field("WeaponSocket", WeaponSocket);
    r.Field("WeaponSocketDemo1", WeaponSocketDemo1);
    r.Field("WeaponSocketDemo2", WeaponSocketDemo2);
    r.Field("Aim", Aim);
    r.Field("DefaultWeapon", DefaultWeapon);
    r.Field("FovValues", FovValues);
    r.Field("DemoScale", DemoScale);
    // The content keys of these last two fields lack the members' leading underscore and, for the
    // effect, differ in case.
    r.Field("Socket", _socket);
    r.Field("DropVFX", _dropVFX);
}

engine::Camera* CharacterController3d::Lens() const {
    const CameraController* rig = CamController.Get();
    return rig ? rig->Cam.Get() : nullptr;
}

engine::Transform* CharacterController3d::CameraTransform() const {
    const CameraController* rig = CamController.Get();
    return rig ? rig->CameraTransform() : nullptr;
}

void CharacterController3d::StartLogic() {
    // A controller switched off (a scripted fighter drives this body) stays out of it.
    if (!Enabled()) return;
    if (engine::Animator* a = Anim.Get()) a->SetController(EmptyAnim);
    StartRoutine(CheckForLanding());
    // An aim module set in content wins; the one on this object is only the fallback.
    if (!Aim.Get()) Aim = engine::Handle<AIModule::AimModule>(Object().GetComponent<AIModule::AimModule>());
    if (CameraController* rig = CamController.Get()) rig->MakeFlying();
    // Input opens here and not at the landing, so the axes already turn and move the character
    // during the fall.
    _canInput = true;
}

// Holds the chute until the height has rested for kRestFrames frames in a row, then swaps chute
// for default weapon and air framing for walking. It waits for the end of the frame before testing
// the counter, so the landing steps run at the end of the fifth resting frame.
engine::Routine CharacterController3d::CheckForLanding() {
    Parachute* chute = Para.Get();
    if (AIModule::HandApplyer* hands = Hander.Get()) {
        // Both hands reach for the chute's grips; without a chute the sockets are emptied.
        hands->LeftHandSocket = chute ? chute->LeftSocket : engine::ObjectRef();
        hands->RightHandSocket = chute ? chute->RightSocket : engine::ObjectRef();
    }
    if (chute) chute->Object().SetActive(true);
    if (engine::Animator* a = Anim.Get()) a->SetBool("falling", true);

    float lastHeight = GetTransform().Position().y;
    int counter = kRestFrames;
    // A fall starts slowly: its first frames, under the chute's drag, stay under the
    // resting speed and would read as a landing in mid-air. Slow frames count once the
    // fall has been seen, or while something is right under the feet.
    bool fallSeen = false;
    for (;;) {
        // The first measurement falls in the start frame itself.
        const float h = GetTransform().Position().y;
        const float dt = engine::Time::DeltaTime();
        const float moved = std::fabs(h - lastHeight);
        // With no time passed there is no speed to compute, so a zero-length frame counts as slow
        // only if the height did not change at all.
        const bool slow = dt > 0 ? moved / dt < kLandedSpeed : moved == 0;
        if (!slow) fallSeen = true;
        // Example: 0.02 s after release a free fall has reached only about 0.2 m/s, below the
        // limit. In the air with no fall seen yet, such a frame refills the counter instead of
        // lowering it.
        if (slow && !fallSeen && !OnGround())
            counter = kRestFrames;
        else
            counter = slow ? counter - 1 : kRestFrames;
        lastHeight = h;
        co_await engine::Wait::EndOfFrame();
        if (counter <= 0) break;
    }

    _landed = true;
    if (engine::Animator* a = Anim.Get()) a->SetBool("falling", false);
    if (!_dropVFX.Empty()) {
        const engine::SceneObject* at = _socket.Get();
        const engine::Transform& from = at ? at->GetTransform() : GetTransform();
        GetWorld().Pool().Take(_dropVFX.name, from.Position(), from.Rotation());
    }
    if (AIModule::HandApplyer* hands = Hander.Get()) {
        // Lets go of the chute. The left hand gets its next socket when the weapon is mounted; the
        // right one is not set again here.
        hands->LeftHandSocket = {};
        hands->RightHandSocket = {};
    }
    if (WeaponController* pistol = DefaultWeapon.Get()) {
        // The weapon is switched on before mounting, which takes another 0.8 s. Passing false
        // keeps the EmptyAnim controller set in StartLogic.
        pistol->Object().SetActive(true);
        SetWeapon(pistol, false);
    } else {
        engine::Log::Warning("Attention! There is no default weapon on :" + Name());
    }
    if (Parachute* p = Para.Get()) p->Close();
    if (CameraController* rig = CamController.Get()) rig->MakeWalking();
}

bool CharacterController3d::OnGround() const {
    auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    if (!physics) return true;  // nothing to stand on or fall through: take it as resting
    const engine::Vec3 feet = GetTransform().Position();
    // From inside the capsule's foot down a little past it, against everything but
    // characters, their limbs and what they drop.
    const std::uint32_t notCharacters = ~((1u << kCharacterLayer) | (1u << kLimbLayer) | (1u << kPickupLayer));
    // The ray starts 0.2 m above the feet and is 0.45 m long, so it finds ground down to 0.25 m
    // below them.
    return physics->Raycast(feet + engine::Vec3(0, 0.2f, 0), {0, -1, 0}, 0.45f, notCharacters).has_value();
}

void CharacterController3d::Update() {
    if (_endGameBlock) return;
    const engine::Input* input = GetWorld().GetService<engine::Input>();
    // Read before the input check, so this key kicks the camera even before StartLogic, but not
    // after the win.
    if (input && input->WasPressed(engine::Key::B)) MakeShotShake();
    if (!_canInput) return;
    const float dt = engine::Time::DeltaTime();
    _axes = ReadAndMove(dt);
    AimLogic(_axes.x, _axes.y, dt);
    if (engine::Animator* a = Anim.Get()) a->SetBool("fire", _firing);
}

engine::Vec2 CharacterController3d::ReadAndMove(float dt) {
    const engine::Input* input = GetWorld().GetService<engine::Input>();
    const float h = input ? input->GetAxis("Horizontal") : 0.0f;
    const float v = input ? input->GetAxis("Vertical") : 0.0f;
    engine::Transform& t = GetTransform();
    // The turn is applied about the world's up axis before the forward direction is read, so this
    // frame's walk already follows the new heading. At full deflection and 120 degrees a second, a
    // 0.02 s frame turns 2.4 degrees.
    if (h != 0) t.SetRotation(engine::AngleAxis(h * RotationSpeed * dt, engine::kUp) * t.Rotation());
    const engine::Vec3 forward = t.Forward();
    engine::Rigidbody* body = Object().GetComponent<engine::Rigidbody>();
    // Velocity is written every frame, also for `v` = 0: that stops the walk at once, and replaces
    // any sideways speed the body got elsewhere. It is per second, so `dt` appears only in the
    // branch that moves the transform itself.
    if (body && !body->IsKinematic()) {
        // The body carries the walk, so walls stop it; its fall stays its own.
        const engine::Vec3 along = forward * (v * MoveSpeed);
        const engine::Vec3 now = body->Velocity();
        body->SetVelocity({along.x, now.y, along.z});
    } else if (v != 0) {
        t.SetPosition(t.Position() + forward * (v * MoveSpeed * dt));
    }
    if (engine::Animator* a = Anim.Get()) a->SetFloat("speed", v);
    return {h, v};
}

// Decides each frame whether the weapon fires. Standing with a target starts the fire at once;
// losing the target lets it run on until MAX_NOT_AIMED_TIME has added up; moving ends it
// immediately.
void CharacterController3d::AimLogic(float h, float v, float dt) {
    WeaponController* weapon = CurrentWeapon.Get();
    if (!weapon) return;
    if (IsStanding(h, v)) {
        // A switched-off aim (the tutorial's lessons) finds nothing: the fire stops.
        if (AIModule::AimModule* aim = Aim.Get(); aim && aim->Enabled()) {
            _aimedTarget = aim->TickFindTarget();
            weapon->SetTarget(aim->GetPosition());
        } else {
            _aimedTarget = false;
        }
        if (_aimedTarget) {
            _currentlyNotAimedTime = 0;
            _firing = true;
        } else {
            _currentlyNotAimedTime += dt;
            // Only ever turns the fire off: a player who stands without having found a target does
            // not start shooting during the grace time.
            if (_currentlyNotAimedTime >= MAX_NOT_AIMED_TIME) _firing = false;
        }
    } else {
        weapon->GetTransform().SetLocalPosition(engine::Vec3(0));
        weapon->GetTransform().SetLocalRotation(engine::IdentityQuat());
        _firing = false;
    }
    // Called every frame and not just on a change, so the weapon's StartFiring and EndFiring must
    // put up with repeats.
    if (_firing)
        weapon->StartFiring();
    else
        weapon->EndFiring();
}

void CharacterController3d::BlockAfterEndGame() {
    if (WeaponController* w = CurrentWeapon.Get()) {
        // The fire is ended while the weapon is still active, then its object is switched off.
        w->EndFiring();
        w->Object().SetActive(false);
    }
    if (AIModule::HandApplyer* hands = Hander.Get()) hands->TurnOffIK();
    // This also cancels a mount, a landing watch or a pick-up animation still under way.
    StopAllRoutines();
    _firing = false;
    _endGameBlock = true;
}

void CharacterController3d::PickItem() {
    if (engine::Animator* a = Anim.Get()) a->SetTrigger("pick");
}

void CharacterController3d::Reload() {
    if (engine::Animator* a = Anim.Get()) a->SetTrigger("reload");
}

void CharacterController3d::MakeShotShake() {
    ++_shotShakes;
    if (engine::Transform* cam = CameraTransform()) engine::Tween::ShakeRotation(*cam, 0.15f, {0, 0.5f, 0}, 30, 90, true);
    // Two recoveries running together would each add 10 degrees a second, so the earlier one is
    // stopped before a new one starts.
    if (_fovCor) StopRoutine(_fovCor);
    _fovCor = StartRoutine(FovRecovery());
}

engine::Routine CharacterController3d::FovRecovery() {
    engine::Camera* lens = Lens();
    if (!lens) co_return;
    const engine::Handle<engine::Camera> held(lens);
    // With the default values the view snaps to 68 degrees and needs 0.7 s to get back to 75.
    // Shots during that time start again from 68 and don't add up.
    lens->fieldOfView = FovValues.y;
    for (;;) {
        co_await engine::Wait::EndOfFrame();
        lens = held.Get();
        if (!lens) co_return;
        lens->fieldOfView += 10 * engine::Time::DeltaTime();
        // Clamped, because the last frame's step usually goes past the resting value.
        if (lens->fieldOfView >= FovValues.x) {
            lens->fieldOfView = FovValues.x;
            co_return;
        }
    }
}

void CharacterController3d::SetWeapon(WeaponController* wc, bool setRifle) {
    engine::Log::Message("Setting weapon!");
    // The routine gets a handle instead of the pointer, as the weapon may be destroyed during its
    // waits.
    StartRoutine(SetWeaponCor(engine::Handle<WeaponController>(wc), setRifle));
}

// Works in two stages. After 0.4 s the old weapon is destroyed and the new one becomes current,
// tied to this character; after 0.8 s it hangs from the hand, and the hands and the aim are set up
// for it.
engine::Routine CharacterController3d::SetWeaponCor(engine::Handle<WeaponController> handle, bool setRifle) {
    co_await engine::Wait::Seconds(kMountDelay);
    // The weapon in hand goes: it is not dropped.
    if (WeaponController* old = CurrentWeapon.Get(); old && old != handle.Get()) {
        old->EndFiring();
        GetWorld().Destroy(&old->Object());
    }
    CurrentWeapon = handle;
    if (WeaponController* wc = handle.Get()) {
        wc->SetCharacter(this, Object().GetComponent<CharacterParameters>());
        // From now on transforms place the weapon: a dynamic body would fall away from the hand,
        // and live colliders could push against the character.
        if (auto* body = wc->Object().GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
        for (engine::Collider* c : wc->Object().GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(false);
        // A weapon taken from the ground has no parent: zeroing its pose would put it at
        // the world's origin until it is in hand. It stays where it lay meanwhile.
        if (wc->GetTransform().Parent()) {
            wc->GetTransform().SetLocalPosition(engine::Vec3(0));
            wc->GetTransform().SetLocalRotation(engine::IdentityQuat());
        }
    }
    co_await engine::Wait::Seconds(kMountDelay);
    if (WeaponController* wc = handle.Get()) {
        if (engine::SceneObject* socket = WeaponSocket.Get()) wc->GetTransform().SetParent(&socket->GetTransform(), false);
        wc->GetTransform().SetLocalPosition(engine::Vec3(0));
        wc->GetTransform().SetLocalRotation(engine::IdentityQuat());
    }
    // Looked up afresh instead of using `handle`: a second SetWeapon begun shortly after this one
    // may have made another weapon current during the wait.
    WeaponController* current = CurrentWeapon.Get();
    if (!current) co_return;
    if (AIModule::HandApplyer* hands = Hander.Get()) hands->LeftHandSocket = current->HandSocket;
    if (setRifle)
        if (engine::Animator* a = Anim.Get()) a->SetController(WeaponedAnim);
    // The 1e9 m/s set for a beam makes the flight time over 20 m about 0.00000002 s, so the lead
    // all but disappears. A weapon with neither a speed nor a beam leaves the previous value in
    // place.
    if (AIModule::AimModule* aim = Aim.Get()) {
        aim->FiringSocket = current->Socket;
        // The lead follows the gun in hand, as for the bots; a beam needs none.
        if (const float speed = current->ProjectileSpeed(); speed > 0)
            aim->BulletSpeed = speed;
        else if (current->IsLaser())
            aim->BulletSpeed = 1e9f;
    }
}

void CharacterController3d::AnimateWeapon(engine::Transform& weap) {
    StartRoutine(AnimateWeaponCor(weap.Object().Ref()));
}

engine::Routine CharacterController3d::AnimateWeaponCor(engine::ObjectRef weap) {
    engine::SceneObject* copy = weap.Get();
    engine::Transform* cam = CameraTransform();
    const engine::SceneObject* demo1 = WeaponSocketDemo1.Get();
    const engine::SceneObject* demo2 = WeaponSocketDemo2.Get();
    if (!copy) co_return;
    if (!cam || !demo1 || !demo2) {
        engine::Log::Warning("Attention! No camera or pick-up sockets for the weapon animation on :" + Name());
        // The copy exists only for this animation, so it is hidden instead of being left standing
        // in the scene.
        copy->SetActive(false);
        co_return;
    }
    engine::Transform& t = copy->GetTransform();
    t.SetParent(cam, true);
    // The waypoints in the camera's own space, so the copy rides with the camera.
    engine::Tween::MoveLocal(t, cam->InverseTransformPoint(demo1->GetTransform().Position()), kLeg);
    // Removing the camera's rotation leaves the one relative to it: a camera turned 90 degrees and
    // a waypoint turned 120 give 30.
    engine::Tween::RotateLocal(t, glm::inverse(cam->Rotation()) * demo1->GetTransform().Rotation(), kLeg);
    engine::Tween::Scale(t, DemoScale, kLeg);
    co_await engine::Wait::Seconds(kLeg);
    // `t` refers to a transform owned by the copy, so it may be used after the wait only if the
    // copy is still there.
    if (!weap.Get()) co_return;
    demo2 = WeaponSocketDemo2.Get();
    cam = CameraTransform();
    if (demo2 && cam) engine::Tween::MoveLocal(t, cam->InverseTransformPoint(demo2->GetTransform().Position()), kLeg);
    engine::Tween::Scale(t, 0.0f, kLeg);
    // Runs as the second leg begins, 0.7 s into the animation, while the copy is still shrinking.
    if (HUD* hud = UI::UIManager::CurrentHud()) hud->ShakeItem();
}
