/*
 * Stores animation parameters by name and passes animation events on to sibling components.
 * Reading a name that was never set gives 0 or false and adds no entry. Triggers are kept twice,
 * as a pending flag that consuming removes and as a count that only grows.
 */
#include "engine/anim/Animator.h"

#include <vector>

#include "engine/anim/HumanoidPose.h"
#include "engine/anim/TriggerMotion.h"
#include "engine/core/Content.h"

namespace engine {

void Animator::Read(FieldReader& r) {
    r.Field("Controller", _controller);
}

float Animator::GetFloat(const std::string& name) const {
    auto it = _floats.find(name);
    return it == _floats.end() ? 0.0f : it->second;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = _bools.find(name);
    return it != _bools.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
    _triggers[name] = true;
    // Counts even when the trigger is already pending: two sets before a consume give a count of 2
    // but a single successful consume.
    ++_triggerCounts[name];
}

bool Animator::ConsumeTrigger(const std::string& name) {
    return _triggers.erase(name) != 0;
}

int Animator::TriggerCount(const std::string& name) const {
    auto it = _triggerCounts.find(name);
    return it == _triggerCounts.end() ? 0 : it->second;
}

void Animator::SendEvent(std::string_view name) {
    // Over handles: a receiver may add or destroy components while it takes the event.
    std::vector<Handle<Component>> receivers;
    for (const auto& c : Object().Components())
        if (dynamic_cast<AnimationEventReceiver*>(c.get())) receivers.emplace_back(c.get());
    // Each handle is resolved again just before its call, so a receiver destroyed or disabled by
    // an earlier one is skipped.
    for (const Handle<Component>& h : receivers)
        if (Component* c = h.Get(); c && c->IsActiveAndEnabled())
            dynamic_cast<AnimationEventReceiver*>(c)->OnAnimationEvent(name);
}

void RegisterAnimComponents() {
    ComponentRegistry::Register<Animator>(Animator::kTypeName);
    ComponentRegistry::Register<HumanoidPose>(HumanoidPose::kTypeName);
    ComponentRegistry::Register<TriggerMotion>(TriggerMotion::kTypeName);
}

}  // namespace engine
