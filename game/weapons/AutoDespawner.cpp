/*
 * Counts an active effect's life down and returns it to the pool once that runs out; each
 * activation restarts the count and lifts the effect once by a random height.
 */
#include "game/weapons/AutoDespawner.h"

#include "engine/core/Pool.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

void AutoDespawner::Read(engine::FieldReader& r) {
    r.Field("LifeTime", LifeTime);
    r.Field("VFXPositionUp", VFXPositionUp);
}

void AutoDespawner::OnEnable() {
    _lifePaused = false;
    _curLife = LifeTime;
    StartRoutine(Lift());
}

engine::Routine AutoDespawner::Lift() {
    // Waiting keeps a position set later in the activation frame from overwriting the lift.
    co_await engine::Wait::EndOfFrame();
    // An effect's lift is cosmetic: its own stream, so effects never shift the match.
    const float up = GetWorld().GetCosmeticRandom().Range(VFXPositionUp.x, VFXPositionUp.y);
    GetTransform().Translate(engine::kUp * up, engine::Space::World);
}

void AutoDespawner::Update() {
    if (_lifePaused) return;
    _curLife -= engine::Time::DeltaTime();
    if (_curLife < 0) {
        // Stops further countdown until OnEnable clears it.
        _lifePaused = true;
        GetWorld().Pool().Return(&Object());
    }
}
