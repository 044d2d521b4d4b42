// One reachable instance per manager type and World, found in the loaded scenes or
// created on first use.
#pragma once

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

template <class T>
class Singleton : public engine::Component {
public:
    // The current World's registered instance; else any live T in its loaded scenes;
    // else a new object named "<full type name> (Singleton)" holding a fresh T. Null
    // only when no World is current. A creation hook that reads its own type's
    // Instance gets the half-made instance (the look-up finds it).
    static T* Instance();
    // The registered or a live instance, never a new one: for code outside the match
    // (the window, autopilots) that must not plant a manager in the lobby.
    static T* Find();

protected:
    // The base creation hook registers this component. A later T replaces an earlier
    // one as the instance; the earlier stays alive.
    void Awake() override { Registered(GetWorld()) = engine::Handle<T>(static_cast<T*>(this)); }

private:
    // The registry entry lives in the World, so Worlds on two threads each have their
    // own instance and a new World never sees the last one's.
    struct Entry {
        engine::Handle<T> instance;
    };
    static engine::Handle<T>& Registered(const engine::World& world) { return world.Local<Entry>().instance; }
};

template <class T>
T* Singleton<T>::Find() {
    engine::World* world = engine::World::Current();
    if (!world) return nullptr;
    engine::Handle<T>& registered = Registered(*world);
    if (T* live = registered.Get()) return live;
    registered = engine::Handle<T>(world->FindObjectOfType<T>());
    return registered.Get();
}

template <class T>
T* Singleton<T>::Instance() {
    engine::World* world = engine::World::Current();
    if (!world) {
        engine::Log::Error(engine::Str("No world for the instance of ", T::kTypeName));
        return nullptr;
    }
    engine::Handle<T>& registered = Registered(*world);
    if (T* live = registered.Get()) return live;
    registered = engine::Handle<T>(world->FindObjectOfType<T>());
    if (T* found = registered.Get()) return found;
    engine::SceneObject* object = world->CreateObject("New Game Object");
    T* created = object->AddComponent<T>();
    Registered(*world) = engine::Handle<T>(created);
    object->SetName(std::string(T::kTypeName) + " (Singleton)");
    return created;
}
