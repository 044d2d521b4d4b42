/*
 * Flies a bullet forward and checks by raycast for what lies ahead. Start casts once for
 * point-blank hits and sets a one-second lifetime; Update then moves, casts and hands a hit to
 * MakeHit, which leaves the effect, pushes the body and destroys the bullet.
 */
#include "game/rig/StandartBullet.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Tarvik {

void StandartBullet::Read(engine::FieldReader& r) {
    r.Field("Velocity", velocity);
    r.Field("BulletMass", bulletMass);
    r.Field("Impact", impact);
}

std::optional<engine::RaycastHit> StandartBullet::Cast() {
    auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    if (!physics) return std::nullopt;
    const engine::Transform& t = GetTransform();
    return physics->Raycast(t.Position(), t.Forward(), raycastLength);
}

void StandartBullet::Start() {
    transf = Object().Ref();
    // Set before the first Cast, which uses it. At 150 m/s and a 0.02 s frame it is 150 * 0.02 *
    // 1.5 = 4.5 m.
    raycastLength = velocity * engine::Time::DeltaTime() * 1.5f;
    // Fired point-blank at something: a gentle push, no flight.
    if (auto hit = Cast()) {
        if (engine::Rigidbody* body = hit->collider->AttachedRigidbody())
            body->AddForceAtPosition(GetTransform().Forward() * (bulletMass * velocity), hit->point);
        GetWorld().Destroy(&Object());
        SpawnImpact(*hit);
    }
    GetWorld().Destroy(&Object(), 1);
}

void StandartBullet::Update() {
    if (Object().MarkedForDestroy()) return;  // spent on its first frame
    engine::Transform& t = GetTransform();
    const float dt = engine::Time::DeltaTime();
    t.Translate(t.Forward() * (velocity * dt), engine::Space::World);
    if (auto hit = Cast()) MakeHit(*hit);
    raycastLength = velocity * dt * 1.5f;
}

void StandartBullet::MakeHit(const engine::RaycastHit& hit) {
    SpawnImpact(hit);
    // With the default values this push is 0.5 * 0.01 * 150 * 150 = 112.5, against 1.5 for the
    // point-blank one in Start.
    if (engine::Rigidbody* body = hit.collider->AttachedRigidbody())
        body->AddForceAtPosition(GetTransform().Forward() * (0.5f * bulletMass * velocity * velocity), hit.point);
    GetWorld().Destroy(&Object());
}

void StandartBullet::SpawnImpact(const engine::RaycastHit& hit) {
    if (impact.Empty()) return;
    // Placed 0.3 off the surface, the effect has a distinct point to look back at.
    engine::SceneObject* fx =
        GetWorld().Instantiate(impact.name, hit.point + hit.normal * 0.3f, engine::IdentityQuat());
    if (!fx) return;
    fx->GetTransform().LookAt(hit.point, hit.normal);
    GetWorld().Destroy(fx, 1);
}

}  // namespace Tarvik
