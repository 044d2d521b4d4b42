/*
 * Starts two independent endless tweens on the marker, one turning it and one scaling it, both
 * bound to the object as their target.
 */
#include "game/items/ItemMarker.h"

#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"

void ItemMarker::Start() {
    engine::Transform& t = GetTransform();
    // An added turn, not a target rotation: a full turn's target is where it started.
    const engine::Quat start = t.Rotation();
    const engine::ObjectRef self = Object().Ref();
    // The tweened number is the whole angle from the start: 90 is a quarter turn, and 360 looks
    // the same as 0, so the restart shows no jump.
    engine::Tween::To([] { return 0.0f; },
                      [self, start](float degrees) {
                          if (engine::SceneObject* o = self.Get())
                              o->GetTransform().SetRotation(engine::AngleAxis(degrees, engine::kUp) * start);
                      },
                      360.0f, 5.0f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1)
        .SetTarget(&Object());
    engine::Tween::Sequence()
        .Append(engine::Tween::Scale(t, 7.5f, 2.0f))
        .Append(engine::Tween::Scale(t, 10.0f, 2.0f))
        .SetLoops(-1)
        .SetTarget(&Object());
}
