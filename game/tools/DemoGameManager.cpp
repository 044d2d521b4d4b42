/*
 * Plays a scripted shot from key presses. Update polls the keys and Shoot makes the instant
 * changes, then starts the SlowMotion routine, which waits, ramps the world's time scale down and
 * on the way starts MoveCamera. The two routines run side by side afterwards, each with its handle
 * kept so that a later start can stop the earlier run.
 */
#include "game/tools/DemoGameManager.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"

void DemoGameManager::Read(engine::FieldReader& r) {
    r.Field("Enemy1", enemy1);
    r.Field("Enemy2", enemy2);
    r.Field("Bullet", bullet);
    r.Field("CameraSocket", CameraSocket);
    r.Field("Camera", Camera);
    r.Field("HealthBar", HealthBar);
    r.Field("Player", Player);
    r.Field("Head", Head);
    r.Field("HitPos", HitPos);
    r.Field("HitFX", HitFX);
}

void DemoGameManager::Update() {
    // Keys exist where there is a keyboard: a phone build has no input service for them.
    const engine::Input* input = GetWorld().GetService<engine::Input>();
    if (!input) return;
    if (input->WasPressed(engine::Key::Digit1))
        if (engine::SceneObject* e = enemy1.Get()) e->SetActive(true);
    if (input->WasPressed(engine::Key::Digit2)) Shoot();
}

void DemoGameManager::Shoot() {
    // Passing true takes in animators on inactive children too.
    if (engine::SceneObject* p = Player.Get())
        for (engine::Animator* a : p->GetComponentsInChildren<engine::Animator>(true)) a->SetEnabled(false);
    if (engine::SceneObject* bar = HealthBar.Get()) bar->SetActive(false);
    if (engine::Rigidbody* head = Head.Get()) {
        // The direction is normalized, so the push has the same strength whatever the length of
        // the forward vector; a zero vector gives no push.
        if (const engine::SceneObject* hit = HitPos.Get())
            head->AddImpulse(engine::NormalizedOrZero(hit->GetTransform().Forward()) * kHeadImpulse);
        else
            engine::Log::Warning("Attention! There is no hit position attached to :" + Name());
    }
    // A second shot while the first plays would start a second ramp fighting the first.
    StopRoutine(_slowMotion);
    _slowMotion = StartRoutine(SlowMotion());
    if (engine::SceneObject* b = bullet.Get()) b->SetActive(true);
    if (engine::SceneObject* fx = HitFX.Get()) fx->SetActive(true);
}

engine::Routine DemoGameManager::SlowMotion() {
    // Counted in game time, so it passes before the ramp has slowed anything.
    co_await engine::Wait::Seconds(kSlowMotionDelay);
    engine::World& world = GetWorld();
    float c = 1;
    bool cameraStarted = false;
    while (c > 0) {
        // Real time keeps the ramp even; scaled time would shrink along with the scale and the
        // ramp would crawl towards zero. At 60 frames per second each step takes off 2 / 60, about
        // 0.033, so the ramp lasts some 30 frames.
        c -= kRampSpeed * world.GetClock().realDeltaTime;
        // The last step can carry c below zero, which the clamp keeps from the world.
        world.SetTimeScale(std::clamp(c, 0.0f, 1.0f));
        // Reached after about 0.35 s of the ramp, as 1 - 2 * 0.35 = 0.3. The flag limits this to
        // one start per ramp, since the later frames are below the threshold too.
        if (!cameraStarted && world.GetClock().timeScale < kCameraStartScale) {
            cameraStarted = true;
            StopRoutine(_cameraMove);  // a glide of an earlier shot starts over from here
            _cameraMove = StartRoutine(MoveCamera());
        }
        co_await engine::Wait::EndOfFrame();
    }
    world.SetTimeScale(0);
}

engine::Routine DemoGameManager::MoveCamera() {
    engine::SceneObject* cam = Camera.Get();
    if (!cam || !CameraSocket.Get()) {
        engine::Log::Warning("Attention! There is no camera or camera socket attached to :" + Name());
        co_return;
    }
    engine::Transform& t = cam->GetTransform();
    // The starting pose is taken once and each frame blends from it. Blending from the current
    // pose instead would compound the steps and change the pace.
    const engine::Vec3 fromPosition = t.Position();
    const engine::Quat fromRotation = t.Rotation();
    float f = 0;
    while (f < 1) {
        // At 0.5 per real second the whole way takes two seconds.
        f += engine::Time::RealDeltaTime() * kCameraSpeed;
        // Both objects are looked up again after each wait, and the socket's current pose is the
        // goal, so a socket that moves is still met at the end.
        const engine::SceneObject* socket = CameraSocket.Get();
        engine::SceneObject* moved = Camera.Get();
        if (!socket || !moved) co_return;  // gone with a scene change
        const engine::Transform& s = socket->GetTransform();
        const float k = std::clamp(f, 0.0f, 1.0f);
        // The last step lands on the socket's pose itself, not on a blend's rounding of it.
        if (k >= 1)
            moved->GetTransform().SetPositionAndRotation(s.Position(), s.Rotation());
        else
            moved->GetTransform().SetPositionAndRotation(glm::mix(fromPosition, s.Position(), k),
                                                         glm::slerp(fromRotation, s.Rotation(), k));
        co_await engine::Wait::EndOfFrame();
    }
}
