#include "game/core/Parachute.h"

#include "engine/core/World.h"
#include "engine/tween/Tween.h"

namespace {
constexpr float kSink = 3;            // metres the folding canopy drops
constexpr float kFoldedHeight = 0.1f;  // of its open height
}  // namespace

void Parachute::Read(engine::FieldReader& r) {
    r.Field("LeftSocket", LeftSocket);
    r.Field("RightSocket", RightSocket);
    r.Field("AnimSpeed", AnimSpeed);
    if (AnimSpeed < 0) {
        r.Error("AnimSpeed", "must not be negative");
        AnimSpeed = 2;
    }
}

void Parachute::OpenNow() { GetTransform().SetLocalScale(engine::Vec3(1)); }

void Parachute::Close() {
    if (_closing) return;
    _closing = true;
    engine::Transform& t = GetTransform();
    // Left behind at the landing spot: the character walks off without it.
    t.SetParent(nullptr, true);
    engine::Tween::Scale(t, engine::Vec3(1, kFoldedHeight, 1), AnimSpeed);
    engine::Tween::MoveAxis(t, engine::Axis::Y, t.Position().y - kSink, AnimSpeed);
    StartRoutine(DestroyAfter(AnimSpeed));
}

engine::Routine Parachute::DestroyAfter(float seconds) {
    co_await engine::Wait::Seconds(seconds);
    GetWorld().Destroy(&Object());
}
