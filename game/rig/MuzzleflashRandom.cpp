#include "game/rig/MuzzleflashRandom.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace Tarvik {

void MuzzleflashRandom::Read(engine::FieldReader& r) {
    r.Field("Transf", transf);
    r.Field("ScaleDiff", scaleDiff);
    r.Field("StartScale", startScale);
    r.Field("Loop", loop);
}

void MuzzleflashRandom::Start() {
    transf = Object().Ref();
    startScale = GetTransform().LocalScale();
    if (const auto* physics = GetWorld().GetService<engine::PhysicsWorld>()) _steps = physics->StepCount();
    Randomise();
}

void MuzzleflashRandom::Update() {
    if (!loop) return;
    const auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    if (!physics) {  // no simulation to keep step with: once a frame
        Randomise();
        return;
    }
    // Once for each step the simulation ran this frame (a long frame runs a few).
    const std::uint64_t now = physics->StepCount();
    for (std::uint64_t n = std::min<std::uint64_t>(now - _steps, 8); n > 0; --n) Randomise();
    _steps = now;
}

void MuzzleflashRandom::Randomise() {
    engine::SceneObject* o = transf.Get();
    if (!o) return;
    engine::Random& random = GetWorld().GetCosmeticRandom();
    engine::Transform& t = o->GetTransform();
    t.SetLocalScale(startScale * (1 - random.Range(-scaleDiff, scaleDiff)));
    t.Rotate(engine::kForward, random.Range(0.0f, 360.0f), engine::Space::Self);
}

}  // namespace Tarvik
