/*
 * Forwards look-ups to the owning object and passes enabling and timed routines on to its world.
 * OnEnable and OnDisable stay paired through `_enableNotified`, which SetEnabled changes before
 * calling the hook, so a hook that toggles the component again sees the new state.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::GetTransform() const { return _object->GetTransform(); }
World& Component::GetWorld() const { return _object->GetWorld(); }
const std::string& Component::Name() const { return _object->Name(); }

bool Component::IsActiveAndEnabled() const {
    return _enabled && !_destroyed && _object->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled || _destroyed) return;
    _enabled = enabled;
    // On an inactive object, or before Awake, only the flag changes and no hook runs here.
    if (!_object->ActiveInHierarchy() || !_awoken) return;
    World& w = _object->GetWorld();
    if (enabled) {
        _enableNotified = true;
        OnEnable();
        w.QueueStart(*this);
    } else if (_enableNotified) {
        _enableNotified = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // Release hands the coroutine frame to this function, which must destroy it when refusing to
    // start.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (_destroyed || !_object->ActiveInHierarchy()) {
        Log::Warning(Str("A timed routine cannot start on the inactive object '", Name(), "'"));
        h.destroy();
        return {};
    }
    World& w = _object->GetWorld();
    return w.GetScheduler().Start(*this, h, w.GetClock());
}

void Component::StopRoutine(RoutineHandle& handle) {
    _object->GetWorld().GetScheduler().Stop(handle);
    handle = {};
}

void Component::StopAllRoutines() { _object->GetWorld().GetScheduler().StopAllOf(*this); }

}  // namespace engine

namespace engine {
// Its handle goes with its object (SceneObject's destructor) or at its destruction.
Component::~Component() = default;
}  // namespace engine
