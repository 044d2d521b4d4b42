/*
 * Casts one ray per frame, after the updates, and damages the character it meets in proportion to
 * the frame's time. Show and Hide switch only the visible beam; the ray doesn't depend on them.
 * Speed and life from the base class go unused, while its Damage, layers and owner still count.
 */
#include "game/weapons/LaserController.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "game/core/CharacterParameters.h"

void LaserController::Read(engine::FieldReader& r) {
    BulletController::Read(r);
    r.Field("StartFrom", _startFrom);
    r.Field("BeamEffect", _beamEffect);
    r.Field("LaserDistance", _laserDistance);
}

void LaserController::Show() {
    if (engine::LaserBeam* beam = _beamEffect.Get()) beam->StartShowing();
}

void LaserController::Hide() {
    if (engine::LaserBeam* beam = _beamEffect.Get()) beam->StopShowing();
}

void LaserController::LateUpdate() {
    auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    if (!physics) return;
    engine::SceneObject* start = _startFrom.Get();
    // Without a start object the ray leaves from the laser's own transform.
    const engine::Transform& t = start ? start->GetTransform() : GetTransform();
    const engine::Vec3 from = t.Position();
    const engine::Vec3 dir = t.Forward();
    auto hit = physics->Raycast(from, dir, _laserDistance, Rayc);
    if (!hit) {
        engine::DebugDraw::DrawLine(from, from + dir * _laserDistance, {0, 0, 0, 1}, 0.2f);
        return;
    }
    // A fallen holder's gun would go on killing unseen from the ragdoll's hands.
    const CharacterParameters* owner = Char.Get();
    // A laser with no owner set still does damage.
    if (owner && owner->death) return;
    if (auto* victim = hit->collider->Object().GetComponent<CharacterParameters>()) {
        // Scaled by frame time: Damage 30 at 1/60 second gives 0.5 a frame, 30 over a second.
        victim->MakeDamage(static_cast<float>(Damage) * engine::Time::DeltaTime(), hit->point, this);
        engine::DebugDraw::DrawLine(from, hit->point, {0, 1, 0, 1}, 0.2f);
    } else {
        engine::DebugDraw::DrawLine(from, hit->point, {1, 0, 0, 1}, 0.2f);
    }
}
