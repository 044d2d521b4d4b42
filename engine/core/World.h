// The World: every live scene object, the frame loop, clocks, timed routines,
// deferred destruction and scene loading, and all the state that goes with a match
// (handle table, singletons, random streams). Nothing of it is process-wide, so
// several Worlds can run side by side, one per thread.
//
// Game code reaches its World through its components' GetWorld() or World::Current(),
// the current World of this thread: a new World becomes current on the thread that
// makes it, and when the current one goes the newest left takes over; a World is also
// current while it steps or is torn down, and CurrentScope lends the place for a
// block. Handles resolve through the current World's table. A World is used and
// destroyed on the thread that made it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/FrameProfiler.h"
#include "engine/core/Handle.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoad.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

class ContentLibrary;
class ObjectPool;
struct ObjectRecipe;

struct WorldConfig {
    float fixedDeltaTime = 1.0f / 60.0f;  // frame time of StepFixed (headless)
    float maxDeltaTime = 0.1f;            // clamp of one frame's real time
    std::uint64_t seed = 1;               // match seed: the gameplay stream, and the cosmetic one's
    // Headless runs wait for the loading thread at fixed frame ends and build a fixed
    // number of objects a frame, so the frame a scene appears in never depends on
    // timing (see SceneLoad.h).
    bool deterministicLoads = true;
    // A scene build's share of one frame: objects made plus components whose fields are
    // read, with deterministic loads [Limit: >= 1]; milliseconds otherwise. A root
    // object's hierarchy is made whole, so a frame may go over.
    std::size_t loadBuildPerFrame = 64;
    double loadBuildMsPerFrame = 4.0;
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

    // This thread's current World, or null.
    static World* Current() noexcept { return s_current; }
    // Makes a World current on this thread for a block (calls into a World other than
    // the current one, outside its Step). Scopes nest; a World must outlive the
    // scopes that name it or restore it.
    class CurrentScope {
    public:
        explicit CurrentScope(World& world) : _outer(s_current) { SetCurrent(&world); }
        ~CurrentScope() { SetCurrent(_outer); }
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        World* _outer;
    };

    // ---- frame ----
    // Runs one frame of `realDeltaTime` seconds (clamped to maxDeltaTime).
    void Step(float realDeltaTime);
    void StepFixed() { Step(_config.fixedDeltaTime); }
    const Clock& GetClock() const { return _clock; }
    void SetTimeScale(float scale) { _clock.timeScale = scale < 0 ? 0 : scale; }
    const FrameProfile& Profile() const { return _profile; }
    // Time by frame system, component type and routine owner; off until enabled.
    FrameProfiler& Profiler() { return _profiler; }
    const FrameProfiler& Profiler() const { return _profiler; }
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
    // The same once `delaySeconds` of game time have passed (frozen at time scale 0):
    // queued in the first frame whose game clock reaches the time, and destroyed at its
    // end. A delay of 0 or less is Destroy now. Several delays on one object: the
    // earliest counts; one destroyed meanwhile is simply gone.
    void Destroy(SceneObject* object, float delaySeconds);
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
    const Scene& ContentScene() const { return *_contentScene; }
    // Scenes switched in so far (LoadSceneNow and activated async loads): a change
    // tells whoever watches the content scene that it is a new one, even of the same name.
    std::uint64_t SceneActivations() const { return _sceneActivations; }
    Scene& PersistentScene() { return _persistentScene; }
    // Starts loading a scene recipe by name; it moves on at frame ends (step 10) and
    // replaces the content scene at the end of its last frame (SceneLoad.h). A load
    // still in flight is cancelled (logged). Unknown scenes fail with a logged error.
    std::shared_ptr<SceneLoad> LoadSceneAsync(std::string name);
    // Loads at once, outside a frame (start-up, tests), service work included; cancels
    // a load in flight. False (logged) on failure.
    bool LoadSceneNow(const std::string& name);
    // The async load that has not ended yet, whoever started it; null when none.
    std::shared_ptr<const SceneLoad> SceneLoadInFlight() const;
    // Work a service wants done for every loaded scene, in registration order. Not
    // owned; remove it before it is destroyed (removal waits for its running job).
    void AddSceneLoadWork(SceneLoadWork* work);
    void RemoveSceneLoadWork(SceneLoadWork* work);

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

    // Gameplay randomness: seeded by the match seed, drawn only by what can change the
    // match (aim, spawns, decisions), in the same order every run of a seed.
    Random& GetRandom() { return _random; }
    // Cosmetic randomness (shakes, effect jitter, HUD arrows): its own stream, seeded
    // from the match seed, so adding or dropping an effect never changes the match.
    Random& GetCosmeticRandom() { return _cosmeticRandom; }
    Scheduler& GetScheduler() { return _scheduler; }

    // State a subsystem keeps per World rather than per process (a registry, a
    // once-only warning list): made on first use, destroyed with the World after
    // every object, in reverse order of first use. Reachable from a const World: it
    // is the subsystem's state, not the World's. T: default-constructible.
    template <class T>
    T& Local() const;

    // Grows whenever a watched transform may have moved (Transform::AddWatcher).
    std::uint64_t WatchedChangeCount() const { return _watchedChanges; }
    // The objects whose watched transform may have moved (or whose layer changed, or
    // that began to be watched) since the last call, each once, in the order of their
    // first change; destroyed ones are left out. Their world poses are brought up to
    // date on the way. `out` is replaced. For the one service that mirrors them.
    void TakeWatchedMoves(std::vector<SceneObject*>& out);
    ContentLibrary* Content() const { return _content.get(); }  // never null
    // Why the content folder's templates could not be loaded; empty when they were.
    const std::string& ContentFailure() const { return _contentFailure; }
    ObjectPool& Pool() { return *_pool; }

    std::size_t ObjectCount() const { return _objects.size() - _deadObjects; }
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
    void QueueDueDestroys();  // timed destructions whose time has come
    // Frees what was destroyed once there is enough of it (`force`: now).
    void CompactComponents(bool force = false);
    void DeliverNotifications();
    // Step 5 or 7 over `list`: a fixed bound (components added meanwhile wait for the
    // next frame), and each call timed into the profiler when kProfiled.
    template <void (Component::*Hook)(), bool kProfiled>
    void RunHooks(const std::vector<Component*>& list, FrameProfiler::Kind kind);
    void ClearContentScene();

    // Building from recipes (Builder.cpp).
    struct PendingRead;
    SceneObject* BuildTree(const ObjectRecipe& recipe, Transform* parent, const std::string& file,
                           const std::string& where, Transform* lookupRoot, bool templateRoot,
                           std::vector<PendingRead>& reads);
    void RunRead(PendingRead& read, const std::vector<SceneObject*>* sceneRoots);
    void RunReads(std::vector<PendingRead>& reads, const std::vector<SceneObject*>* sceneRoots);
    SceneObject* BuildSceneRoot(const struct SceneRecipe& scene, const ObjectRecipe& root,
                                Transform* parent, std::vector<PendingRead>& reads);
    std::size_t CountBuildUnits(const ObjectRecipe& recipe) const;

    // Scene loads in stages (SceneLoad.cpp).
    struct LoadState;
    struct Loading;
    void AdvanceSceneLoad();  // step 10
    void StartBuild(LoadState& s);
    bool BuildStep(LoadState& s, bool unlimited);
    bool StartServiceWork(LoadState& s, bool onThisThread);
    bool FinishServiceWork(LoadState& s, bool wait);
    void ActivateScene(std::unique_ptr<LoadState> s);
    void FailLoad(LoadState& s, const std::string& why);
    void CancelSceneLoad(const std::string& replacedBy);
    void DiscardStaged(LoadState& s, bool now);
    void RefreshRootList(LoadState& s);
    void StopSceneLoads();  // teardown: cancels and joins the loading thread

    static void SetCurrent(World* world) noexcept {
        s_current = world;
        HandleTable::s_current = world ? &world->_handles : nullptr;
    }

    struct LocalBase {
        virtual ~LocalBase() = default;
    };
    template <class T>
    struct LocalHolder final : LocalBase {
        T value{};
    };

    static inline constinit thread_local World* s_current = nullptr;
    // Worlds alive on this thread, newest first, linked through _older: when the
    // current one goes, the newest left takes its place.
    static inline constinit thread_local World* s_newest = nullptr;
    World* _older = nullptr;
    std::thread::id _thread;  // the one that made it

    // First: every object and component holds a slot in it until it is freed.
    HandleTable _handles;
    mutable std::vector<LocalBase*> _locals;  // by type index; null until first use
    mutable std::vector<std::unique_ptr<LocalBase>> _localsInOrder;
    std::uint64_t _watchedChanges = 0;
    std::vector<HandleTable::Id> _watchedMoves;  // see TakeWatchedMoves

    WorldConfig _config;
    Clock _clock;
    FrameProfile _profile;
    FrameProfiler _profiler;
    Random _random;
    Random _cosmeticRandom;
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
    // Destroyed since the last compaction, still in the lists (every walk skips them).
    std::size_t _garbage = 0;
    std::size_t _deadObjects = 0;
    // Living objects that lost components this frame: their lists drop them at once,
    // into the graveyard, which the world's lists may still point into.
    std::vector<SceneObject*> _lostComponents;
    std::vector<std::unique_ptr<Component>> _graveyard;

    std::vector<ObjectRef> _destroyQueue;
    struct TimedDestroy {
        ObjectRef object;
        double at;  // game time
    };
    std::vector<TimedDestroy> _timedDestroys;  // in no particular order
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
    std::uint64_t _sceneActivations = 0;
    Scene _persistentScene{"DontDestroyOnLoad"};
    Scene _loadingScene{"Loading"};  // holders of scenes being built; never looked up
    std::unique_ptr<Loading> _loading;

    struct Notification {
        bool isPause;
        bool value;
    };
    std::vector<Notification> _notifications;
    bool _inFrame = false;
};

namespace world_detail {
// A small index per type, handed out once per type (thread-safe) and never reused.
std::size_t NextLocalIndex();
template <class T>
std::size_t LocalIndex() {
    static const std::size_t index = NextLocalIndex();
    return index;
}
}  // namespace world_detail

template <class T>
T& World::Local() const {
    const std::size_t i = world_detail::LocalIndex<T>();
    if (i >= _locals.size()) _locals.resize(i + 1, nullptr);
    if (!_locals[i]) {
        _localsInOrder.push_back(std::make_unique<LocalHolder<T>>());
        _locals[i] = _localsInOrder.back().get();
    }
    return static_cast<LocalHolder<T>*>(_locals[i])->value;
}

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
        // A scene still being built is inactive under its holder: never found.
        if (includeInactive ? c->Object().GetScene() == &_loadingScene : !c->Object().ActiveInHierarchy())
            continue;
        if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (Component* c : _components) {
        if (!c || c->Destroyed()) continue;
        // A scene still being built is inactive under its holder: never found.
        if (includeInactive ? c->Object().GetScene() == &_loadingScene : !c->Object().ActiveInHierarchy())
            continue;
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
}

}  // namespace engine
