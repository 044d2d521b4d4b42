/*
 * Each frame the missile casts a ray ahead of itself and then moves along its forward axis. The
 * first hit sets off the explosion, which deals damage, pushes bodies and places the effect, and
 * then the missile is destroyed. Its trail emits particles from the end of the delayed start until
 * destruction.
 */
#include "game/weapons/StandartMissile.h"

#include "engine/core/Pool.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/core/CharacterParameters.h"

void StandartMissile::Read(engine::FieldReader& r) {
    BulletController::Read(r);
    r.Field("Velocity", velocity);
    r.Field("BulletMass", bulletMass);
    r.Field("ExplosionPower", explosionPower);
    r.Field("ExplosionRadius", explosionRadius);
    r.Field("Explosion", explosion);
    r.Field("HitDamage", _hitDamage);
}

void StandartMissile::OnStart() {
    transf = Object().Ref();
    BulletController::OnStart();
}

namespace {
// Null when the trail object is gone or carries no particle system, so both callers test the
// result.
engine::ParticleSystem* TrailParticles(const engine::ObjectRef& trail) {
    engine::SceneObject* o = trail.Get();
    return o ? o->GetComponent<engine::ParticleSystem>() : nullptr;
}
}  // namespace

void StandartMissile::OnDelayedInitFinished() {
    if (engine::ParticleSystem* ps = TrailParticles(_spawnedTrail)) ps->emissionEnabled = true;
}

void StandartMissile::OnDestroyNow() {
    if (engine::ParticleSystem* ps = TrailParticles(_spawnedTrail)) ps->emissionEnabled = false;
}

void StandartMissile::Update() {
    TickLifeTime();
    engine::SceneObject* self = transf.Get();
    engine::Transform& t = self ? self->GetTransform() : GetTransform();
    const float dt = engine::Time::DeltaTime();
    // The ray is twice as long as this frame's step: at velocity 150 and a 0.02 s frame it reaches
    // 6 m while the missile moves 3 m.
    if (auto* physics = GetWorld().GetService<engine::PhysicsWorld>())
        if (auto hit = physics->Raycast(t.Position(), t.Forward(), velocity * 2 * dt, Rayc)) {
            Explode(hit->point, hit->normal);
            DestroyNow();
        }
    t.Translate(t.Forward() * (velocity * dt), engine::Space::World);
}

// Uses the physics service without a null check; Update calls this only after finding that
// service.
void StandartMissile::Explode(const engine::Vec3& point, const engine::Vec3& normal) {
    auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    // One hit per collider that sits on a character's own object: no fall-off, nobody
    // spared, the shooter included.
    const float damage = static_cast<float>(static_cast<int>(_hitDamage));
    // The mask ~0u has every bit set, so no layer is filtered out here, unlike the flight ray with
    // Rayc.
    for (engine::Collider* c : physics->OverlapSphere(point, explosionRadius, ~0u)) {
        if (auto* victim = c->Object().GetComponent<CharacterParameters>())
            victim->MakeDamage(damage, victim->GetTransform().Position() + engine::Vec3(0, 1, 0), this);
    }
    // Collected again: the damage may have turned bodies into ragdolls.
    for (engine::Collider* c : physics->OverlapSphere(point, explosionRadius, ~0u))
        if (auto* body = c->Object().GetComponent<engine::Rigidbody>())
            body->AddExplosionForce(explosionPower, point, explosionRadius, 3);
    // The effect is optional: an empty template is skipped, as is a pool that returns nothing.
    // Otherwise its forward axis is turned along the surface normal.
    if (!explosion.Empty())
        if (engine::SceneObject* e = GetWorld().Pool().Take(explosion.name, point, engine::IdentityQuat()))
            e->GetTransform().LookAt(point + normal);
}
