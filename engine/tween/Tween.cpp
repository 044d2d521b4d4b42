/*
 * Forwards each call to the TweenManager of whichever world is current at that moment; nothing is
 * cached here, so a change of world takes effect at the next call. Functions that need the manager
 * go through Require, which logs the caller's name when there is none, and then return an empty
 * handle or 0. The two functions that take a TweenHandle skip that lookup and act on the handle
 * directly.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine::Tween {

// Looks the manager up without logging, so code may use it to ask whether tweens are available.
// Both a missing world and a world without the service give null.
TweenManager* Manager() {
    World* w = World::Current();
    return w ? w->GetService<TweenManager>() : nullptr;
}

namespace {
// The manager, or one logged line saying why there is none.
TweenManager* Require(const char* what) {
    // The name in `what` is the only clue in the log to which call was ignored, so each wrapper
    // passes its own; overloads share one.
    TweenManager* m = Manager();
    if (!m)
        Log::Error(Str("Tween::", what, ": no TweenManager on the current world; ignored"));
    return m;
}
}  // namespace

// The pattern of the wrappers below: fetch the manager once, forward the arguments unchanged, or
// hand back an empty handle so that the caller still gets a value to return or store.
TweenHandle Move(Transform& t, const Vec3& position, float duration) {
    TweenManager* m = Require("Move");
    return m ? m->Move(t, position, duration) : TweenHandle();
}

TweenHandle MoveLocal(Transform& t, const Vec3& localPosition, float duration) {
    TweenManager* m = Require("MoveLocal");
    return m ? m->MoveLocal(t, localPosition, duration) : TweenHandle();
}

TweenHandle MoveAxis(Transform& t, Axis axis, float value, float duration) {
    TweenManager* m = Require("MoveAxis");
    return m ? m->MoveAxis(t, axis, value, duration) : TweenHandle();
}

TweenHandle MoveAxisLocal(Transform& t, Axis axis, float value, float duration) {
    TweenManager* m = Require("MoveAxisLocal");
    return m ? m->MoveAxisLocal(t, axis, value, duration) : TweenHandle();
}

TweenHandle Rotate(Transform& t, const Vec3& eulerDegrees, float duration) {
    TweenManager* m = Require("Rotate");
    return m ? m->Rotate(t, eulerDegrees, duration) : TweenHandle();
}

// Logs under the same name as the Euler overload; the argument's type alone decides which of the
// manager's two versions runs.
TweenHandle Rotate(Transform& t, const Quat& rotation, float duration) {
    TweenManager* m = Require("Rotate");
    return m ? m->Rotate(t, rotation, duration) : TweenHandle();
}

TweenHandle RotateLocal(Transform& t, const Vec3& eulerDegrees, float duration) {
    TweenManager* m = Require("RotateLocal");
    return m ? m->RotateLocal(t, eulerDegrees, duration) : TweenHandle();
}

TweenHandle RotateLocal(Transform& t, const Quat& rotation, float duration) {
    TweenManager* m = Require("RotateLocal");
    return m ? m->RotateLocal(t, rotation, duration) : TweenHandle();
}

TweenHandle Scale(Transform& t, const Vec3& localScale, float duration) {
    TweenManager* m = Require("Scale");
    return m ? m->Scale(t, localScale, duration) : TweenHandle();
}

TweenHandle Scale(Transform& t, float uniformScale, float duration) {
    TweenManager* m = Require("Scale");
    return m ? m->Scale(t, uniformScale, duration) : TweenHandle();
}

TweenHandle ShakePosition(Transform& t, float duration, const Vec3& strength, int vibrato,
                          float randomness, bool fadeOut) {
    TweenManager* m = Require("ShakePosition");
    return m ? m->ShakePosition(t, duration, strength, vibrato, randomness, fadeOut) : TweenHandle();
}

// Spreads one strength over all three axes, so 0.5 becomes (0.5, 0.5, 0.5). The explicit Vec3
// selects the overload above; passing the float on would make this function call itself without
// end. The manager is checked there, so a missing one is logged once, not twice.
TweenHandle ShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness,
                          bool fadeOut) {
    return ShakePosition(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

TweenHandle ShakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato,
                          float randomness, bool fadeOut) {
    TweenManager* m = Require("ShakeRotation");
    return m ? m->ShakeRotation(t, duration, strength, vibrato, randomness, fadeOut) : TweenHandle();
}

TweenHandle ShakeRotation(Transform& t, float duration, float strength, int vibrato, float randomness,
                          bool fadeOut) {
    return ShakeRotation(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

TweenHandle ShakeScale(Transform& t, float duration, const Vec3& strength, int vibrato, float randomness,
                       bool fadeOut) {
    TweenManager* m = Require("ShakeScale");
    return m ? m->ShakeScale(t, duration, strength, vibrato, randomness, fadeOut) : TweenHandle();
}

TweenHandle ShakeScale(Transform& t, float duration, float strength, int vibrato, float randomness,
                       bool fadeOut) {
    return ShakeScale(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

// The callbacks are taken by value and moved on, which spares a copy of what they captured.
// Without a manager neither is called, and both are destroyed with the parameters.
TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
               float duration) {
    TweenManager* m = Require("To");
    return m ? m->To(std::move(getter), std::move(setter), endValue, duration) : TweenHandle();
}

TweenHandle To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter,
               const Vec3& endValue, float duration) {
    TweenManager* m = Require("To");
    return m ? m->To(std::move(getter), std::move(setter), endValue, duration) : TweenHandle();
}

TweenHandle To(std::function<Color()> getter, std::function<void(const Color&)> setter,
               const Color& endValue, float duration) {
    TweenManager* m = Require("To");
    return m ? m->To(std::move(getter), std::move(setter), endValue, duration) : TweenHandle();
}

// Without a manager the empty handle has its own type, SequenceHandle, rather than TweenHandle.
SequenceHandle Sequence() {
    TweenManager* m = Require("Sequence");
    return m ? m->Sequence() : SequenceHandle();
}

// A missing manager gives 0, so the result alone does not tell that case from a 0 returned by the
// manager; the log does.
int Kill(SceneObject& object, bool complete) {
    TweenManager* m = Require("Kill");
    return m ? m->Kill(object, complete) : 0;
}

int KillAll(bool complete) {
    TweenManager* m = Require("KillAll");
    return m ? m->KillAll(complete) : 0;
}

// Works through the handle alone, so a missing current world logs nothing here.
void Kill(const TweenHandle& tween, bool complete) { tween.Kill(complete); }

void Complete(const TweenHandle& tween) { tween.Complete(); }

// There is no result to show failure: without a manager the ease is dropped after the logged
// error, not kept for a world that starts later.
void SetDefaultEase(Ease ease) {
    if (TweenManager* m = Require("SetDefaultEase")) m->SetDefaultEase(ease);
}

}  // namespace engine::Tween
