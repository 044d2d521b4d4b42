// An animation controller: named float, bool and trigger parameters that the
// renderer poses the character from, a swappable controller asset, and hand goals.
// A trigger stays set until the pose consumes it (ConsumeTrigger) or it is reset.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Takes the named events an animation sends as it plays past them (a reload's "the
// magazine is in"). A component on an animator's object that implements this gets
// every event that animator's motions send.
class AnimationEventReceiver {
public:
    virtual void OnAnimationEvent(std::string_view name) = 0;

protected:
    ~AnimationEventReceiver() = default;
};

class Animator : public Component {
public:
    COMPONENT_TYPE("Animator")
    void Read(FieldReader& r) override;

    void SetFloat(const std::string& name, float v) { _floats[name] = v; }
    float GetFloat(const std::string& name) const;
    void SetBool(const std::string& name, bool v) { _bools[name] = v; }
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name) { _triggers.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return _triggers.count(name) != 0; }
    // True once per SetTrigger: the pose takes it and the trigger clears.
    bool ConsumeTrigger(const std::string& name);
    // How many times a trigger has been set since creation (for the pose's timing).
    int TriggerCount(const std::string& name) const;

    // The controller asset: which set of animations is played ("empty", "rifle", ...).
    const std::string& Controller() const { return _controller; }
    void SetController(std::string controller) { _controller = std::move(controller); }

    // Delivers an animation event to the active and enabled receivers on this object,
    // in component order, at once.
    void SendEvent(std::string_view name);

    // Hand goals for inverse kinematics; an empty handle clears a goal.
    ObjectRef leftHandGoal;
    ObjectRef rightHandGoal;

private:
    std::map<std::string, float> _floats;
    std::map<std::string, bool> _bools;
    std::map<std::string, bool> _triggers;
    std::map<std::string, int> _triggerCounts;
    std::string _controller;
};

void RegisterAnimComponents();

}  // namespace engine
