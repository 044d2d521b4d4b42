/*
 * Each frame builds a position from the target's and its own, axis by axis.
 */
#include "game/tools/CopyPosition.h"

#include "engine/core/SceneObject.h"

void CopyPosition::Read(engine::FieldReader& r) {
    r.Field("CopyX", CopyX);
    r.Field("CopyY", CopyY);
    r.Field("CopyZ", CopyZ);
    r.Field("Target", Target);
}

void CopyPosition::Update() {
    const engine::SceneObject* target = Target.Get();
    if (!target) return;
    const engine::Vec3 to = target->GetTransform().Position();
    const engine::Vec3 own = GetTransform().Position();
    // With CopyX and CopyZ set, target (4, 3, 7) and own (1, 0, 2) give (4, 0, 7).
    GetTransform().SetPosition({CopyX ? to.x : own.x, CopyY ? to.y : own.y, CopyZ ? to.z : own.z});
}
