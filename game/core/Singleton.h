// One globally reachable instance per manager type, found in the loaded scenes or
// created on first use.
#pragma once

#include <mutex>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

template <class T>
class Singleton : public engine::Component {
public:
    // The registered instance; else any live T in the loaded scenes; else a new
    // object named "<full type name> (Singleton)" holding a fresh T. Null only when
    // no World exists.
    static T* Instance();

protected:
    // The base creation hook registers this component. A later T replaces an earlier
    // one as the instance; the earlier stays alive.
    void Awake() override { m_Instance = engine::Handle<T>(static_cast<T*>(this)); }

private:
    // Re-entrant like the plain lock of the original design: a creation hook that
    // reads its own type's Instance gets the half-made instance, not a deadlock.
    static inline std::recursive_mutex m_Lock;
    static inline engine::Handle<T> m_Instance;
};

template <class T>
T* Singleton<T>::Instance() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (T* live = m_Instance.Get()) return live;
    engine::World* world = engine::World::Current();
    if (!world) {
        engine::Log::Error(engine::Str("No world for the instance of ", T::kTypeName));
        return nullptr;
    }
    m_Instance = engine::Handle<T>(world->FindObjectOfType<T>());
    if (T* found = m_Instance.Get()) return found;
    engine::SceneObject* object = world->CreateObject("New Game Object");
    T* created = object->AddComponent<T>();
    m_Instance = engine::Handle<T>(created);
    object->SetName(std::string(T::kTypeName) + " (Singleton)");
    return created;
}
