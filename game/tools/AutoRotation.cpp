/*
 * Turns by rate times frame time, so speed does not depend on frame rate: 90 degrees per second
 * over 0.02 s is 1.8 degrees.
 */
#include "game/tools/AutoRotation.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

void AutoRotation::Read(engine::FieldReader& r) { r.Field("RotationAngles", RotationAngles); }

void AutoRotation::Update() { GetTransform().Rotate(RotationAngles * engine::Time::DeltaTime(), engine::Space::Self); }
