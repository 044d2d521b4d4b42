/*
 * Flies a pooled projectile forward, casting a ray ahead each frame to find what it hits.
 * Activation resets its life and starts a routine that attaches a trail at the end of the frame; a
 * hit or the end of its life detaches the trail and returns the projectile to the pool. Derived
 * projectiles hook in through the virtual steps.
 */
#include "game/weapons/BulletController.h"

#include "engine/core/Pool.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/core/CharacterParameters.h"

// Sets one bit per layer: [0, 3] gives 1 + 8 = 9, and an empty list gives 0, no layer at all. A
// number outside 0..31 is reported and skipped, since shifting a 32-bit value that far is
// undefined.
std::uint32_t ReadLayerMask(engine::FieldReader& r, const char* field, std::uint32_t fallback) {
    std::vector<int> layers;
    if (!r.Field(field, layers)) return fallback;
    std::uint32_t mask = 0;
    for (int l : layers) {
        if (l < 0 || l > 31) {
            r.Error(field, "layer " + std::to_string(l) + " is out of range 0..31");
            continue;
        }
        mask |= 1u << l;
    }
    return mask;
}

void BulletController::Read(engine::FieldReader& r) {
    r.Field("MoveSpeed", MoveSpeed);
    r.Field("LifeTime", LifeTime);
    Rayc = ReadLayerMask(r, "Rayc", Rayc);
    r.Field("HitFx", HitFx);
    r.Field("MissFx", MissFx);
    r.Field("RaycastMultiplier", RaycastMultiplier);
    r.Field("Damage", Damage);
    r.Field("BulletTrail", BulletTrail);
    r.Field("TrailSocket", TrailSocket);
}

void BulletController::InitOwner(CharacterParameters* t) { Char = engine::Handle<CharacterParameters>(t); }

CharacterParameters* BulletController::GetOwner() const { return Char.Get(); }

// A pooled instance comes back with the state of its last flight, so the life is reset here, not
// just at construction.
void BulletController::OnEnable() {
    _lifePaused = false;
    _curLife = LifeTime;
    OnStart();
}

void BulletController::OnStart() { StartRoutine(DelayedInit()); }

engine::Routine BulletController::DelayedInit() {
    co_await engine::Wait::EndOfFrame();
    if (!BulletTrail.Empty()) {
        engine::SceneObject* trail = GetWorld().Pool().Take(BulletTrail.name, GetTransform().Position(),
                                                            GetTransform().Rotation());
        if (trail) {
            _spawnedTrail = trail->Ref();
            engine::SceneObject* socket = TrailSocket.Get();
            engine::Transform& tt = trail->GetTransform();
            // Parented first and zeroed after, so the trail sits exactly on the socket, or on the
            // projectile itself when there is none.
            tt.SetParent(socket ? &socket->GetTransform() : &GetTransform(), true);
            tt.SetLocalPosition(engine::Vec3(0));
            tt.SetLocalEulerAngles(engine::Vec3(0));
            // A reused trail still holds points from its last flight and would draw a streak from
            // there.
            if (auto* renderer = trail->GetComponent<engine::TrailRenderer>()) renderer->Clear();
        }
    }
    OnDelayedInitFinished();
}

void BulletController::TickLifeTime() {
    if (_lifePaused) return;
    _curLife -= engine::Time::DeltaTime();
    if (_curLife < 0) {
        _lifePaused = true;
        DestroyNow();
    }
}

// The trail is detached before the return, so it doesn't leave with the projectile.
void BulletController::DestroyNow() {
    if (engine::SceneObject* trail = _spawnedTrail.Get()) {
        // The trail stays where it is and fades out by itself.
        trail->GetTransform().SetParent(nullptr, true);
    }
    OnDestroyNow();
    GetWorld().Pool().Return(&Object());
}

void BulletController::Update() { BulletStep(); }

void BulletController::BulletStep() {
    TickLifeTime();
    engine::Transform& t = GetTransform();
    const float dt = engine::Time::DeltaTime();
    const engine::Vec3 forward = t.Forward();
    if (auto* physics = GetWorld().GetService<engine::PhysicsWorld>()) {
        // The ray outreaches the step: at speed 60 and a frame of 1/60 second the projectile moves
        // 1 metre and the ray covers 2.5.
        if (auto hit = physics->Raycast(t.Position(), forward, MoveSpeed * dt * RaycastMultiplier, Rayc)) {
            const engine::TemplateRef* fx = &MissFx;
            if (auto* victim = hit->collider->Object().GetComponent<CharacterParameters>()) {
                victim->MakeDamage(static_cast<float>(Damage), hit->point, this);
                fx = &HitFx;
            }
            // Turned to face along the surface normal, away from what was hit.
            if (!fx->Empty())
                if (engine::SceneObject* e = GetWorld().Pool().Take(fx->name, hit->point, t.Rotation()))
                    e->GetTransform().LookAt(e->GetTransform().Position() + hit->normal);
            DestroyNow();
        }
    }
    // Also in the frame the shot ended: the instance is already back in the pool.
    t.Translate(forward * (MoveSpeed * dt), engine::Space::World);
}
