/*
 * Watches the animator's trigger count in LateUpdate and turns a change into a run of `_progress`
 * from 0 to 1, which drives both the pose and the events. A negative `_progress` means at rest and
 * is the signal the methods share: OnDisable sets it, and LateUpdate and FireEvents look at it
 * again after sending events. Start has to capture the rest pose first, because Pose writes
 * absolute values built on it.
 */
#include "engine/anim/TriggerMotion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Content.h"
#include "engine/core/Time.h"

namespace engine {

void TriggerMotion::Event::Read(FieldReader& r) {
    r.Field("Time", time);
    r.Field("Name", name);
}

void TriggerMotion::Read(FieldReader& r) {
    r.Field("Anim", anim);
    r.Field("Trigger", trigger);
    r.Field("Target", target);
    // Written as a negated test so NaN is refused too; LateUpdate divides by the duration.
    if (r.Field("Duration", duration) && !(duration > 0)) {
        r.Error("Duration", "expected more than zero");
        duration = 0.2f;
    }
    r.Field("SpeedParameter", speedParameter);
    r.Field("Offset", offset);
    r.Field("Angles", angles);
    r.Field("Events", events);
}

void TriggerMotion::Start() {
    if (!anim) anim = Handle<Animator>(Object().GetComponent<Animator>());
    if (!target) target = Object().Ref();
    if (SceneObject* t = target.Get()) {
        _restPosition = t->GetTransform().LocalPosition();
        _restRotation = t->GetTransform().LocalRotation();
    }
    // Triggers set before the motion was there are not its to play.
    if (const Animator* a = anim.Get()) _seen = a->TriggerCount(trigger);
    _started = true;
}

void TriggerMotion::LateUpdate() {
    Animator* a = anim.Get();
    if (!a) return;
    const int count = a->TriggerCount(trigger);
    float from = _progress;
    if (count != _seen) {
        _seen = count;
        from = 0;
        _progress = 0;
        // FireEvents leaves out its lower bound, so an event at 0 needs a range starting below 0.
        FireEvents(-1, 0);  // those at the very start
    }
    if (_progress < 0) return;
    float speed = 1;
    if (!speedParameter.empty()) {
        const float s = a->GetFloat(speedParameter);
        if (s > 0) speed = s;
    }
    // With duration 0.2, speed 2 and a 0.02 s frame, progress grows by 0.2.
    _progress = std::min(1.0f, _progress + Time::DeltaTime() * speed / duration);
    FireEvents(from, _progress);
    // An event may have deactivated us (a weapon switch): then we are at rest already.
    if (_progress < 0) return;
    if (_progress >= 1) {
        _progress = -1;
        Pose(0);
    } else {
        Pose(std::sin(3.14159265f * _progress));
    }
}

void TriggerMotion::OnDisable() {
    if (_progress < 0) return;
    _progress = -1;
    // Before Start the stored rest pose is only the default, and posing would move the target
    // there.
    if (_started) Pose(0);
}

void TriggerMotion::Pose(float weight) {
    SceneObject* t = target.Get();
    if (!t) return;
    t->GetTransform().SetLocalPosition(_restPosition + offset * weight);
    t->GetTransform().SetLocalRotation(_restRotation * QuatFromEuler(angles * weight));
}

void TriggerMotion::FireEvents(float from, float to) {
    Animator* a = anim.Get();
    if (!a) return;
    // By index: a receiver may change what plays, never this list.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const float at = std::clamp(events[i].time, 0.0f, 1.0f);
        if (at > from && at <= to) a->SendEvent(events[i].name);
        if (_progress < 0) return;  // deactivated by a receiver
    }
}

}  // namespace engine
