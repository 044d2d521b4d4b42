// A one-shot motion played on an Animator trigger: the target swings from its rest
// pose out to `offset` (local position) and `angles` (local Euler degrees) and back,
// weighted sin(pi * t) over `duration` seconds, and the animator sends each of the
// motion's events to its object as the motion passes the event's time. A gun's
// recoil on "Shot", its magazine dropping and coming back on "Reload".
//
// It watches how often the trigger was set (Animator::TriggerCount) and never
// consumes it, so several motions and a pose may play on one trigger. Set again while
// playing, the motion starts over: events it had not reached are skipped. With
// `speedParameter` naming an animator float above 0, time runs that much faster.
// Deactivated mid-way, the target goes back to rest and the rest of the motion, its
// events included, is dropped. Runs in LateUpdate, after the frame's Updates that set
// triggers, so a trigger set in an Update plays from that same frame.
//
// The rest pose is the target's local pose when the motion starts up (its first
// frame); moving the target yourself while it plays is overwritten.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class TriggerMotion : public Component {
public:
    COMPONENT_TYPE("TriggerMotion")
    void Read(FieldReader& r) override;
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

    struct Event {
        float time = 0;   // share of the motion, 0..1 (clamped)
        std::string name;
        void Read(FieldReader& r);
    };

    Handle<Animator> anim;        // none: the Animator on this object
    std::string trigger;
    ObjectRef target;             // none: this object
    float duration = 0.2f;        // seconds at speed 1 [Limit: > 0]
    std::string speedParameter;   // animator float scaling the speed; empty: none
    Vec3 offset{0};
    Vec3 angles{0};
    std::vector<Event> events;

    bool Playing() const { return _progress >= 0; }
    // 0..1 while playing.
    float Progress() const { return _progress; }

private:
    void Pose(float weight);
    void FireEvents(float from, float to);

    int _seen = 0;          // trigger count already played
    float _progress = -1;   // < 0 when at rest
    bool _started = false;
    Vec3 _restPosition{0};
    Quat _restRotation = IdentityQuat();
};

}  // namespace engine
