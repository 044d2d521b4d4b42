#include "engine/anim/Animator.h"

#include "engine/anim/HumanoidPose.h"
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
    ++_triggerCounts[name];
}

bool Animator::ConsumeTrigger(const std::string& name) {
    return _triggers.erase(name) != 0;
}

int Animator::TriggerCount(const std::string& name) const {
    auto it = _triggerCounts.find(name);
    return it == _triggerCounts.end() ? 0 : it->second;
}

void RegisterAnimComponents() {
    ComponentRegistry::Register<Animator>(Animator::kTypeName);
    ComponentRegistry::Register<HumanoidPose>(HumanoidPose::kTypeName);
}

}  // namespace engine
