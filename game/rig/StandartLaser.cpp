/*
 * Draws a beam from the object along its forward direction to the first thing hit, or to
 * maxLength. Start makes a single impact effect and hides it; Update casts the ray anew each
 * frame, sets the line's two ends, pushes the body it meets and shows or hides that effect.
 */
#include "game/rig/StandartLaser.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace Tarvik {

void StandartLaser::Read(engine::FieldReader& r) {
    r.Field("Liner", liner);
    r.Field("HitForcePerSecond", hitForcePerSecond);
    r.Field("MaxLength", maxLength);
    r.Field("Impact", impact);
    r.Field("Muzzleflash", muzzleflash);
}

void StandartLaser::Start() {
    if (!liner) liner = engine::Handle<engine::LineRenderer>(Object().GetComponent<engine::LineRenderer>());
    transf = Object().Ref();
    // Without an impact template impactInstance stays empty, which Update checks before using it.
    if (impact.Empty()) return;
    const engine::LineRenderer* line = liner.Get();
    const engine::Vec3 at = line ? line->GetTransform().Position() : GetTransform().Position();
    if (engine::SceneObject* fx = GetWorld().Instantiate(impact.name, at, engine::IdentityQuat())) {
        impactInstance = fx->Ref();
        fx->GetTransform().SetParent(&GetTransform(), true);
        fx->SetActive(false);
    }
}

void StandartLaser::Update() {
    engine::LineRenderer* line = liner.Get();
    // Both ends are written below, so the line needs two points.
    if (line && line->PositionCount() < 2) line->SetPositionCount(2);
    const engine::Transform& t = GetTransform();
    const engine::Vec3 from = t.Position();
    const engine::Vec3 forward = t.Forward();
    if (line) line->SetPosition(0, from);
    auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    auto hit = physics ? physics->Raycast(from, forward, maxLength) : std::nullopt;
    engine::SceneObject* fx = impactInstance.Get();
    if (!hit) {
        if (line) line->SetPosition(1, from + forward * maxLength);
        if (fx) fx->SetActive(false);
        return;
    }
    if (line) line->SetPosition(1, hit->point);
    // Scaled by frame time so the push adds up alike whatever the frame rate: 10 per second over
    // 0.02 s gives 0.2.
    if (engine::Rigidbody* body = hit->collider->AttachedRigidbody())
        body->AddForceAtPosition(forward * (hitForcePerSecond * engine::Time::DeltaTime()), hit->point);
    if (fx) {
        if (!fx->ActiveSelf()) fx->SetActive(true);
        fx->GetTransform().SetPosition(hit->point);
        // Looking at a point one normal away turns the effect's forward out of the surface.
        fx->GetTransform().LookAt(hit->point + hit->normal);
    }
}

}  // namespace Tarvik
