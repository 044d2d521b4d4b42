/*
 * Each frame turns the object by speed times frame time: 30 over 0.02 s is 0.6 degrees.
 */
#include "game/rig/Rotater.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Tarvik {

void Rotater::Read(engine::FieldReader& r) { r.Field("RotateSpeed", rotateSpeed); }

void Rotater::Update() {
    GetTransform().Rotate(engine::kUp, rotateSpeed * engine::Time::DeltaTime(), engine::Space::Self);
}

}  // namespace Tarvik
