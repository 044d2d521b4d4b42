// The World: every live scene object, the frame loop, clocks, timed routines,
// deferred destruction and scene loading. One World is current at a time; game code
// reaches it through World::Current() or its components' GetWorld().
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

class ContentLibrary;
class ObjectPool;
class SceneLoad;
struct ObjectRecipe;

struct WorldConfig {
    float fixedDeltaTime = 1.0f / 60.0f;  // frame time of StepFixed (headless)
    float maxDeltaTime = 0.1f;            // clamp of one frame's real time
    std::uint64_t seed = 1;               // shared random generator
    // Headless runs finish a requested scene load at the next frame end, waiting for
    // the worker if need be, so the frame a scene appears in never depends on timing.
    bool deterministicLoads = true;
    std::string contentDir;               // empty: only templates and scenes added in code
};

// The stages of one frame, in order; each is timed into FrameProfile.
enum class FramePhase : std::uint8_t {
    Clocks, Input, Physics, Start, Update, Routines, LateUpdate, Render, EndOfFrame, Cleanup, Count
};

struct FrameProfile {
    std::array<double, static_cast<std::size_t>(FramePhase::Count)> ms{};
    double totalMs = 0;
};

// Base of the World's services (physics, tweens, input, the interface, and later
// navigation, the preference store, HTTP). A service is found by the type it was
// registered under or by any base it derives from, so an interface finds its
// implementation and a test double stands in for the real thing.
class Service {
public:
    virtual ~Service() = default;
};

// Services that hook into the frame (physics, tweens, input, rendering).
class FrameSystem : public Service {
public:
    // Step 2, before application notifications: this frame's input state is made.
    virtual void InputStep() {}
    virtual void Physics(float /*gameDeltaTime*/) {}  // step 3
    virtual void Update(float /*gameDeltaTime*/) {}   // end of step 5, after components
    virtual void Render() {}                          // step 8
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();

    // ---- frame ----
    // Runs one frame of `realDeltaTime` seconds (clamped to maxDeltaTime).
    void Step(float realDeltaTime);
    void StepFixed() { Step(_config.fixedDeltaTime); }
    const Clock& GetClock() const { return _clock; }
    void SetTimeScale(float scale) { _clock.timeScale = scale < 0 ? 0 : scale; }
    const FrameProfile& Profile() const { return _profile; }
    bool InFrame() const { return _inFrame; }
    const WorldConfig& Config() const { return _config; }

    void AddSystem(FrameSystem* system);
    void RemoveSystem(FrameSystem* system);

    // Application notifications, delivered in step 2 of the next frame.
    void NotifyPause(bool paused);
    void NotifyFocus(bool focused);

    // ---- objects ----
    // A new active root object in the content scene (or under `parent`).
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Deferred to the end of the frame: the object and its subtree go, their hooks
    // run, and every handle to them reads as none from then on.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Keeps the object's root alive across scene loads.
    void MarkSurviveLoads(SceneObject* object);

    // Copies a template by name: a fresh hierarchy whose references point inside it.
    // Returns null (logged) for an unknown template.
    SceneObject* Instantiate(std::string_view templateName);
    SceneObject* Instantiate(std::string_view templateName, const Vec3& position,
                             const Quat& rotation, Transform* parent = nullptr);
    // Builds an object from a recipe (templates and scene files use this).
    SceneObject* Build(const ObjectRecipe& recipe, Transform* parent, const std::string& file);

    // ---- look-ups (creation order) ----
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    // Active object by name, or by path "Root/Child/..." from a root.
    SceneObject* Find(std::string_view nameOrPath) const;

    // ---- scenes ----
    Scene& ContentScene() { return *_contentScene; }
    Scene& PersistentScene() { return _persistentScene; }
    // Starts loading a scene recipe by name on a worker; the switch happens at the
    // end of a frame (step 10). Unknown scenes fail with a logged error.
    std::shared_ptr<SceneLoad> LoadSceneAsync(std::string name);
    // Loads at once, outside a frame (start-up, tests). False (logged) on failure.
    bool LoadSceneNow(const std::string& name);

    // ---- services ----
    // Takes ownership of a service, registers it under T (and as a frame system when it
    // is one) and returns it. Owned services outlive every object: at teardown the
    // objects go first (their destroy hooks may still call any service), then the
    // services in the reverse order of their adding, so a later one may use an earlier.
    template <class T>
    T& AddService(std::unique_ptr<T> service);
    template <class T, class... Args>
    T& EmplaceService(Args&&... args) {
        return AddService(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // Registers a service owned elsewhere under T, replacing the one there; null removes
    // it. The owner must remove it before it dies.
    template <class T>
    void SetService(T* service) {
        static_assert(std::is_base_of_v<Service, T>, "a service derives from engine::Service");
        SetServiceEntry(std::type_index(typeid(T)), service);
    }
    // The service registered under T; else the most recently registered one that
    // derives from T; else null.
    template <class T>
    T* GetService() const {
        static_assert(std::is_base_of_v<Service, T>, "a service derives from engine::Service");
        const std::type_index key(typeid(T));
        if (auto it = _serviceCache.find(key); it != _serviceCache.end()) return static_cast<T*>(it->second);
        T* found = nullptr;
        for (auto e = _services.rbegin(); e != _services.rend() && !found; ++e)
            if (e->type == key) found = static_cast<T*>(e->service);
        for (auto e = _services.rbegin(); e != _services.rend() && !found; ++e)
            found = dynamic_cast<T*>(e->service);
        _serviceCache.emplace(key, found);
        return found;
    }

    Random& GetRandom() { return _random; }
    Scheduler& GetScheduler() { return _scheduler; }
    ContentLibrary* Content() const { return _content.get(); }  // never null
    // Why the content folder's templates could not be loaded; empty when they were.
    const std::string& ContentFailure() const { return _contentFailure; }
    ObjectPool& Pool() { return *_pool; }

    std::size_t ObjectCount() const { return _objects.size(); }
    std::size_t ComponentCount() const { return _liveComponents; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    void SetServiceEntry(std::type_index type, Service* service);
    void TearDownServices();

    void RegisterComponent(Component* c);
    void Wake(SceneObject& object);           // Awake/OnEnable down an active subtree
    void Sleep(SceneObject& object);          // OnDisable and routine stop down a subtree
    void WakeComponent(Component& c);
    void SleepComponent(Component& c);
    void QueueStart(Component& c);
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& c);
    void FlushDestroyQueue();
    void SwitchScene();
    void CompactComponents();
    void DeliverNotifications();
    void ClearContentScene();

    // Building from recipes (Builder.cpp).
    struct PendingRead;
    SceneObject* BuildTree(const ObjectRecipe& recipe, Transform* parent, const std::string& file,
                           const std::string& where, Transform* lookupRoot, bool templateRoot,
                           std::vector<PendingRead>& reads);
    void RunReads(std::vector<PendingRead>& reads, const std::vector<SceneObject*>* sceneRoots);
    void BuildScene(const struct SceneRecipe& recipe, std::vector<SceneObject*>& roots);

    WorldConfig _config;
    Clock _clock;
    FrameProfile _profile;
    Random _random;
    Scheduler _scheduler;
    std::unique_ptr<ContentLibrary> _content;
    std::string _contentFailure;
    std::unique_ptr<ObjectPool> _pool;

    std::vector<std::unique_ptr<SceneObject>> _objects;
    std::vector<Component*> _components;       // creation order; null once destroyed
    std::vector<Component*> _updaters;         // those with Update, creation order
    std::vector<Component*> _lateUpdaters;     // those with LateUpdate
    std::vector<Component*> _startQueue;
    std::vector<Component*> _startNow;
    std::size_t _liveComponents = 0;
    bool _componentsDirty = false;

    std::vector<ObjectRef> _destroyQueue;
    std::vector<Handle<Component>> _destroyComponentQueue;
    std::vector<FrameSystem*> _systems;
    struct ServiceEntry {
        std::type_index type;
        Service* service;
    };
    std::vector<ServiceEntry> _services;                 // registration order
    std::vector<std::unique_ptr<Service>> _ownedServices;  // adding order
    // Look-ups by type, answered once; emptied whenever a registration changes.
    mutable std::unordered_map<std::type_index, Service*> _serviceCache;

    std::unique_ptr<Scene> _contentScene;
    Scene _persistentScene{"DontDestroyOnLoad"};
    std::shared_ptr<SceneLoad> _pendingLoad;

    struct Notification {
        bool isPause;
        bool value;
    };
    std::vector<Notification> _notifications;
    bool _inFrame = false;
};

template <class T>
T& World::AddService(std::unique_ptr<T> service) {
    static_assert(std::is_base_of_v<Service, T>, "a service derives from engine::Service");
    T& s = *service;
    _ownedServices.push_back(std::move(service));
    // A service may have registered itself while it was made.
    if (GetService<T>() != &s) SetService<T>(&s);
    if constexpr (std::is_base_of_v<FrameSystem, T>)
        if (std::find(_systems.begin(), _systems.end(), &s) == _systems.end()) AddSystem(&s);
    return s;
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (Component* c : _components) {
        if (!c || c->Destroyed()) continue;
        if (!includeInactive && !c->Object().ActiveInHierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (Component* c : _components) {
        if (!c || c->Destroyed()) continue;
        if (!includeInactive && !c->Object().ActiveInHierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
}

// A scene load in flight. Progress is 0..0.9 while the worker runs, 1 when done.
class SceneLoad {
public:
    const std::string& Name() const { return _name; }
    float Progress() const;
    bool Done() const { return _done; }
    bool Failed() const { return _failed; }
    // While false the finished load waits before replacing the scene.
    bool allowSceneActivation = true;

private:
    friend class World;
    struct Impl;
    std::string _name;
    std::shared_ptr<Impl> _impl;
    bool _done = false;
    bool _failed = false;
};

}  // namespace engine
