// Base of every behaviour attached to a scene object.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class World;
class Collider;
class FieldReader;

// Which hooks a component type overrides, found at compile time so that the frame
// loop only visits components that do something in a phase.
enum HookBits : std::uint32_t {
    kHookStart = 1u << 0,
    kHookUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    kHookAppNotify = 1u << 3,
};

// Declares a component type's full name (namespace included, dot-separated), used by
// content files and by singletons to name the objects they create.
#define COMPONENT_TYPE(NAME)                      \
    static constexpr const char* kTypeName = NAME; \
    const char* TypeName() const override { return kTypeName; }

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *_object; }
    Transform& GetTransform() const;
    World& GetWorld() const;
    const std::string& Name() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool Destroyed() const { return _destroyed; }

    HandleTable::Id HandleId() const { return _id; }

    // Full type name, namespace included ("UI.UIManager"); set at registration.
    virtual const char* TypeName() const { return "Component"; }

    // Content: reads this component's fields from a template or scene recipe. Runs
    // before the component is created (Awake); references resolve into the same copy.
    virtual void Read(FieldReader& /*reader*/) {}

    // Timed routines owned by this component. The first step runs inside Start.
    // Starting on an inactive object is refused (logged) and returns an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Hooks.
    virtual void Awake() {}       // once, when first active in the hierarchy
    virtual void OnEnable() {}    // became enabled and active in the hierarchy
    virtual void OnDisable() {}   // stopped being either
    virtual void Start() {}       // once, before its first Update
    virtual void Update() {}      // every frame
    virtual void LateUpdate() {}  // after every frame's updates and routines
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnDestroy() {}   // once, at deferred destruction, if it was created

    template <class T>
    static constexpr std::uint32_t HookMaskOf();

private:
    friend class SceneObject;
    friend class World;
    friend class Scheduler;

    SceneObject* _object = nullptr;
    HandleTable::Id _id;
    std::uint32_t _hooks = 0;
    std::uint32_t _routineCount = 0;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    bool _enableNotified = false;  // OnEnable delivered without a matching OnDisable
    bool _destroyed = false;
};

template <class T>
constexpr std::uint32_t Component::HookMaskOf() {
    std::uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) mask |= kHookStart;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) mask |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
        mask |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnApplicationPause), void (Component::*)(bool)> ||
                  !std::is_same_v<decltype(&T::OnApplicationFocus), void (Component::*)(bool)>)
        mask |= kHookAppNotify;
    return mask;
}

// Handle resolution, now that both target kinds are known.
template <class T>
Handle<T>::Handle(T* target) {
    if (target) _id = target->HandleId();
}

template <class T>
T* Handle<T>::Get() const {
    const HandleTable* table = HandleTable::Current();
    void* p = table ? table->Resolve(_id) : nullptr;
    if (!p) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(static_cast<Component*>(p));
    else
        return static_cast<T*>(p);
}

}  // namespace engine
