#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Pool.h"
#include "engine/core/internal/SceneLoading.h"

namespace engine {

namespace world_detail {
std::size_t NextLocalIndex() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace world_detail

namespace {
using SteadyClock = std::chrono::steady_clock;
double MsSince(SteadyClock::time_point t0) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

// Preorder walk of a subtree. The child list is read by index each step because
// hooks called from `fn` may add children; removals happen only at cleanup.
template <class Fn>
void ForSubtree(SceneObject& o, Fn&& fn) {
    fn(o);
    auto& children = o.GetTransform().Children();
    for (std::size_t i = 0; i < children.size(); ++i) ForSubtree(children[i]->Object(), fn);
}
}  // namespace

namespace {
constexpr std::uint64_t kCosmeticStream = 1;
}  // namespace

World::World(WorldConfig config)
    : _config(std::move(config)),
      _random(_config.seed),
      _cosmeticRandom(Random::StreamSeed(_config.seed, kCosmeticStream)) {
    _older = s_newest;
    s_newest = this;
    SetCurrent(this);
    _thread = std::this_thread::get_id();
    _clock.maxDeltaTime = _config.maxDeltaTime;
    _contentScene = std::make_unique<Scene>("Untitled");
    _pool = std::make_unique<ObjectPool>(*this);
    _loading = std::make_unique<Loading>();
    _content = std::make_unique<ContentLibrary>(_config.contentDir);
    if (!_config.contentDir.empty()) {
        try {
            _content->LoadTemplates();
        } catch (const ContentError& e) {
            _contentFailure = e.what();
            Log::Error(e.what());
        }
    }
}

World::~World() {
    if (_thread != std::this_thread::get_id())
        Log::Error("A World destroyed on another thread than the one that made it; that thread's "
                   "current World now dangles");
    // Teardown hooks resolve handles: this world is current while they run.
    World* const before = s_current;
    SetCurrent(this);
    // Then the loading thread goes: it reads the content library and more.
    StopSceneLoads();
    // Teardown runs the destruction hooks; objects those hooks create are swept too.
    for (int pass = 0; pass < 4 && !_objects.empty(); ++pass) {
        std::vector<ObjectRef> roots;
        for (SceneObject* r : _contentScene->Roots()) roots.push_back(r->Ref());
        for (SceneObject* r : _persistentScene.Roots()) roots.push_back(r->Ref());
        for (ObjectRef& r : roots)
            if (SceneObject* o = r.Get()) DestroyNow(*o);
        FlushDestroyQueue();
        CompactComponents(true);
    }
    for (auto& o : _objects)
        for (auto& c : o->_components) _scheduler.StopAllOf(*c);
    _objects.clear();
    _pool.reset();
    TearDownServices();
    // Per-world state goes after the services, which may keep some of theirs there.
    while (!_localsInOrder.empty()) _localsInOrder.pop_back();
    _locals.clear();

    // Out of this thread's list; if it was current, the newest world left is.
    for (World** link = &s_newest; *link; link = &(*link)->_older)
        if (*link == this) {
            *link = _older;
            break;
        }
    SetCurrent(before == this ? s_newest : before);
}

void World::TearDownServices() {
    // Newest first. Each leaves the frame and the look-ups before it is destroyed, and
    // may still find the older services while it goes.
    while (!_ownedServices.empty()) {
        std::unique_ptr<Service> s = std::move(_ownedServices.back());
        _ownedServices.pop_back();
        Service* raw = s.get();
        if (auto* system = dynamic_cast<FrameSystem*>(raw)) RemoveSystem(system);
        std::erase_if(_services, [raw](const ServiceEntry& e) { return e.service == raw; });
        _serviceCache.clear();
        s.reset();
    }
}

void World::SetServiceEntry(std::type_index type, Service* service) {
    std::erase_if(_services, [type](const ServiceEntry& e) { return e.type == type; });
    if (service) _services.push_back({type, service});
    _serviceCache.clear();
}

void World::AddSystem(FrameSystem* system) { _systems.push_back(system); }
void World::RemoveSystem(FrameSystem* system) {
    _systems.erase(std::remove(_systems.begin(), _systems.end(), system), _systems.end());
}

void World::NotifyPause(bool paused) { _notifications.push_back({true, paused}); }
void World::NotifyFocus(bool focused) { _notifications.push_back({false, focused}); }

// ---------------------------------------------------------------- the frame

void World::Step(float realDeltaTime) {
    if (_inFrame) {
        Log::Error("World::Step called from inside a frame; ignored");
        return;
    }
    _inFrame = true;
    World* const outer = s_current;
    SetCurrent(this);
    auto& ms = _profile.ms;
    const auto frameStart = SteadyClock::now();
    auto t = frameStart;
    auto phase = [&](FramePhase p) {
        const auto now = SteadyClock::now();
        ms[static_cast<std::size_t>(p)] = std::chrono::duration<double, std::milli>(now - t).count();
        t = now;
    };

    // 1. Clocks.
    const float real = std::clamp(realDeltaTime, 0.0f, _clock.maxDeltaTime);
    _clock.realDeltaTime = real;
    _clock.deltaTime = real * _clock.timeScale;
    _clock.gameTime += _clock.deltaTime;
    _clock.realTime += real;
    ++_clock.frameCount;
    phase(FramePhase::Clocks);

    // The components that start this frame are those queued before it began: ones
    // made by notifications, physics or the start pass itself wait for the next frame.
    _startNow.swap(_startQueue);

    // Frame systems' hooks, each timed when profiling.
    const bool profiling = _profiler.Enabled();
    if (profiling) _profiler.AddFrame();
    auto eachSystem = [&](const char* hook, auto&& call) {
        if (!profiling) {
            for (FrameSystem* s : _systems) call(*s);
            return;
        }
        for (FrameSystem* s : _systems) {
            const auto t0 = SteadyClock::now();
            call(*s);
            _profiler.AddSystem(*s, hook, SteadyClock::now() - t0);
        }
    };

    // 2. Input and application notifications.
    eachSystem("InputStep", [](FrameSystem& s) { s.InputStep(); });
    DeliverNotifications();
    phase(FramePhase::Input);

    // 3. Physics (fixed steps inside the system), then its trigger events.
    const float dt = _clock.deltaTime;
    eachSystem("Physics", [dt](FrameSystem& s) { s.Physics(dt); });
    phase(FramePhase::Physics);

    // 4. First-frame hooks, creation order.
    for (Component* c : _startNow) {
        if (c->_destroyed) continue;
        c->_startQueued = false;
        if (c->_started || !c->IsActiveAndEnabled()) continue;
        c->_started = true;
        if (c->_hooks & kHookStart) c->Start();
    }
    _startNow.clear();
    phase(FramePhase::Start);

    // 5. Per-frame hooks. Fixed bound: components added now start next frame.
    if (profiling)
        RunHooks<&Component::Update, true>(_updaters, FrameProfiler::Kind::Update);
    else
        RunHooks<&Component::Update, false>(_updaters, FrameProfiler::Kind::Update);
    eachSystem("Update", [dt](FrameSystem& s) { s.Update(dt); });
    phase(FramePhase::Update);

    // 6. Timed routines whose waits ended.
    _scheduler.ResumeTimed(_clock, profiling ? &_profiler : nullptr);
    phase(FramePhase::Routines);

    // 7. After-update hooks.
    if (profiling)
        RunHooks<&Component::LateUpdate, true>(_lateUpdaters, FrameProfiler::Kind::LateUpdate);
    else
        RunHooks<&Component::LateUpdate, false>(_lateUpdaters, FrameProfiler::Kind::LateUpdate);
    phase(FramePhase::LateUpdate);

    // 8. Rendering.
    eachSystem("Render", [](FrameSystem& s) { s.Render(); });
    phase(FramePhase::Render);

    // 9. Routines waiting for the end of the frame.
    _scheduler.ResumeEndOfFrame(_clock, profiling ? &_profiler : nullptr);
    phase(FramePhase::EndOfFrame);

    // 10. Deferred destruction (timed ones that came due join it), then the scene load's
    // next stage (it may switch scenes).
    if (!_timedDestroys.empty()) QueueDueDestroys();
    FlushDestroyQueue();
    AdvanceSceneLoad();
    CompactComponents();
    _scheduler.Compact();
    phase(FramePhase::Cleanup);

    _profile.totalMs = MsSince(frameStart);
    _inFrame = false;
    SetCurrent(outer);
}

template <void (Component::*Hook)(), bool kProfiled>
void World::RunHooks(const std::vector<Component*>& list, [[maybe_unused]] FrameProfiler::Kind kind) {
    // _enableNotified is "enabled, created and active in the hierarchy" kept on the
    // component itself, so the check reads no other object.
    // Profiled, one clock read a hook: each hook's time runs from the previous one's end
    // (the skip checks between them count with the next hook).
    [[maybe_unused]] SteadyClock::time_point last;
    if constexpr (kProfiled) last = SteadyClock::now();
    for (std::size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (!(c->_started && c->_enableNotified)) continue;
        (c->*Hook)();
        if constexpr (kProfiled) {
            const auto now = SteadyClock::now();
            _profiler.AddComponent(kind, *c, now - last);
            last = now;
        }
    }
}

void World::DeliverNotifications() {
    if (_notifications.empty()) return;
    // Hooks may queue further notifications: those wait for the next frame.
    std::vector<Notification> now;
    now.swap(_notifications);
    for (const Notification& n : now)
        for (std::size_t i = 0, count = _components.size(); i < count; ++i) {
            Component* c = _components[i];
            if (!c || !(c->_hooks & kHookAppNotify) || !c->IsActiveAndEnabled()) continue;
            if (n.isPause)
                c->OnApplicationPause(n.value);
            else
                c->OnApplicationFocus(n.value);
        }
}

// ---------------------------------------------------------------- components

void World::RegisterComponent(Component* c) {
    _components.push_back(c);
    if (c->_hooks & kHookUpdate) _updaters.push_back(c);
    if (c->_hooks & kHookLateUpdate) _lateUpdaters.push_back(c);
    ++_liveComponents;
}

void World::QueueStart(Component& c) {
    if (c._started || c._startQueued) return;
    c._startQueued = true;
    _startQueue.push_back(&c);
}

void World::WakeComponent(Component& c) {
    if (c._destroyed) return;
    if (!c._awoken) {
        c._awoken = true;
        c.Awake();
    }
    // Awake may have disabled the component or deactivated the object.
    if (c._enabled && !c._enableNotified && c._object->ActiveInHierarchy() && !c._destroyed) {
        c._enableNotified = true;
        c.OnEnable();
        QueueStart(c);
    }
}

void World::SleepComponent(Component& c) {
    if (c._enableNotified) {
        c._enableNotified = false;
        c.OnDisable();
    }
    _scheduler.StopAllOf(c);
}

void World::Wake(SceneObject& object) {
    ForSubtree(object, [this](SceneObject& o) {
        o._suspendWake = false;
        if (!o._activeInHierarchy) return;
        for (std::size_t i = 0; i < o._components.size(); ++i) WakeComponent(*o._components[i]);
    });
}

void World::Sleep(SceneObject& object) {
    ForSubtree(object, [this](SceneObject& o) {
        for (std::size_t i = 0; i < o._components.size(); ++i) SleepComponent(*o._components[i]);
    });
}

void World::CompactComponents(bool force) {
    if (!_componentsDirty) return;
    // A living object's own list never shows the dead after the frame.
    for (SceneObject* o : _lostComponents) {
        if (!o->_id.generation) continue;  // destroyed too: its components go with it
        auto& comps = o->_components;
        auto keep = comps.begin();
        for (auto it = comps.begin(); it != comps.end(); ++it) {
            if ((*it)->_destroyed)
                _graveyard.push_back(std::move(*it));
            else
                *keep++ = std::move(*it);
        }
        comps.erase(keep, comps.end());
    }
    _lostComponents.clear();
    // A pass over the world's lists walks every component and object: with a crowd
    // dying a few at a time it would run every frame for a handful. The dead wait,
    // skipped by every walk, until they are a sixteenth of the lists.
    if (!force && _garbage < std::max<std::size_t>(256, _components.size() / 16)) return;
    _garbage = 0;
    _deadObjects = 0;
    _componentsDirty = false;
    auto gone = [](Component* c) { return c->_destroyed; };
    // Start queue entries are raw pointers too: drop the dead before they are freed.
    std::erase_if(_startQueue, gone);
    std::erase_if(_components, gone);
    std::erase_if(_updaters, gone);
    std::erase_if(_lateUpdaters, gone);
    _graveyard.clear();
    std::size_t out = 0;
    for (std::size_t i = 0; i < _objects.size(); ++i) {
        if (_objects[i]->_destroyQueued && !_objects[i]->_id.generation) continue;
        if (out != i) _objects[out] = std::move(_objects[i]);
        _objects[out]->_worldIndex = out;
        ++out;
    }
    _objects.resize(out);
}

// ---------------------------------------------------------------- objects

void World::TakeWatchedMoves(std::vector<SceneObject*>& out) {
    out.clear();
    for (const HandleTable::Id id : _watchedMoves) {
        auto* o = static_cast<SceneObject*>(_handles.Resolve(id));
        if (!o) continue;  // destroyed since it moved
        // Its world pose brought up to date now: every watched transform is then up to
        // date or listed, so a move that stops marking at a stale parent (whose
        // descendants are all stale) still finds every watched one below it listed.
        o->_transform.UpdateWorld();
        o->_transform._listedAsMoved = false;
        out.push_back(o);
    }
    _watchedMoves.clear();
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* o = owned.get();
    o->_worldIndex = _objects.size();
    _objects.push_back(std::move(owned));
    o->_scene = _contentScene.get();
    _contentScene->AddRoot(o);
    if (parent) o->GetTransform().SetParent(parent, false);
    return o;
}

void World::Destroy(SceneObject* object) {
    if (!object || object->_destroyQueued) return;
    object->_destroyQueued = true;
    _destroyQueue.push_back(object->Ref());
}

void World::Destroy(SceneObject* object, float delaySeconds) {
    if (!object || object->_destroyQueued) return;
    if (!(delaySeconds > 0)) return Destroy(object);
    _timedDestroys.push_back({object->Ref(), _clock.gameTime + delaySeconds});
}

void World::QueueDueDestroys() {
    // Swap-remove keeps this linear; the order of the queue does not matter, since the
    // whole queue goes at the end of this frame.
    for (std::size_t i = 0; i < _timedDestroys.size();) {
        TimedDestroy& d = _timedDestroys[i];
        SceneObject* o = d.object.Get();
        if (o && d.at > _clock.gameTime) {
            ++i;
            continue;
        }
        if (o) Destroy(o);
        d = _timedDestroys.back();
        _timedDestroys.pop_back();
    }
}

void World::Destroy(Component* component) {
    if (!component || component->_destroyed) return;
    _destroyComponentQueue.push_back(Handle<Component>(component));
}

void World::MarkSurviveLoads(SceneObject* object) {
    if (!object) return;
    SceneObject& root = object->GetTransform().Root().Object();
    if (root._scene == &_persistentScene) return;
    if (root._scene == &_loadingScene) {  // the root is the holder of a scene being built
        Log::Error(Str("MarkSurviveLoads('", object->Name(), "') before its scene is switched in; ignored"));
        return;
    }
    if (root._scene) root._scene->RemoveRoot(&root);
    _persistentScene.AddRoot(&root);
    root.SetSceneRecursive(&_persistentScene);
}

void World::DestroyNow(SceneObject& object) {
    // Hooks first, while the whole subtree still stands.
    Sleep(object);
    ForSubtree(object, [](SceneObject& o) {
        o._activeInHierarchy = false;  // nothing new may start on a dying object
        o._destroyQueued = true;
    });
    ForSubtree(object, [this](SceneObject& o) {
        for (std::size_t i = 0; i < o._components.size(); ++i) {
            Component& c = *o._components[i];
            if (c._destroyed) continue;
            if (c._awoken) c.OnDestroy();
            _scheduler.StopAllOf(c);  // routines started by OnDestroy itself
            c._destroyed = true;
            _handles.Unregister(c._id);
            --_liveComponents;
            ++_garbage;
            _componentsDirty = true;
        }
    });
    Transform& tr = object.GetTransform();
    if (tr.Parent())
        tr.DetachFromParent();
    else if (object._scene)
        object._scene->RemoveRoot(&object);
    ForSubtree(object, [this](SceneObject& o) {
        _handles.Unregister(o._id);
        o._id.generation = 0;  // marks it for removal in CompactComponents
        ++_garbage;
        ++_deadObjects;
        _componentsDirty = true;
    });
    // Children must go before the parent is freed: detach them into the sweep.
    // (Everything is freed in CompactComponents, which keeps no dead pointer.)
}

void World::DestroyComponentNow(Component& c) {
    if (c._destroyed) return;
    SleepComponent(c);
    if (c._awoken) c.OnDestroy();
    _scheduler.StopAllOf(c);
    c._destroyed = true;
    _lostComponents.push_back(c._object);
    _handles.Unregister(c._id);
    --_liveComponents;
    ++_garbage;
    _componentsDirty = true;
}

void World::FlushDestroyQueue() {
    // Hooks may queue more; a bounded number of rounds, the rest next frame.
    for (int round = 0; round < 16 && (!_destroyQueue.empty() || !_destroyComponentQueue.empty());
         ++round) {
        std::vector<Handle<Component>> comps;
        comps.swap(_destroyComponentQueue);
        for (auto& h : comps)
            if (Component* c = h.Get()) DestroyComponentNow(*c);
        std::vector<ObjectRef> objs;
        objs.swap(_destroyQueue);
        for (auto& h : objs)
            if (SceneObject* o = h.Get()) DestroyNow(*o);
    }
}

void World::ClearContentScene() {
    // Destroy hooks may make objects in the scene being cleared: they go with it.
    for (int pass = 0; pass < 16 && !_contentScene->Roots().empty(); ++pass) {
        std::vector<ObjectRef> roots;
        for (SceneObject* r : _contentScene->Roots()) roots.push_back(r->Ref());
        for (ObjectRef& r : roots)
            if (SceneObject* o = r.Get()) DestroyNow(*o);
        FlushDestroyQueue();
    }
    CompactComponents(true);
}

// ---------------------------------------------------------------- look-ups

namespace {
template <class Pred>
SceneObject* FindIn(const std::vector<SceneObject*>& roots, Pred&& pred) {
    for (SceneObject* r : roots) {
        SceneObject* found = nullptr;
        ForSubtree(*r, [&](SceneObject& o) {
            if (!found && o.ActiveInHierarchy() && pred(o)) found = &o;
        });
        if (found) return found;
    }
    return nullptr;
}
}  // namespace

SceneObject* World::FindWithTag(std::string_view tag) const {
    auto pred = [&](const SceneObject& o) { return o.Tag() == tag; };
    if (SceneObject* o = FindIn(_contentScene->Roots(), pred)) return o;
    return FindIn(_persistentScene.Roots(), pred);
}

SceneObject* World::Find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        auto pred = [&](const SceneObject& o) { return o.Name() == nameOrPath; };
        if (SceneObject* o = FindIn(_contentScene->Roots(), pred)) return o;
        return FindIn(_persistentScene.Roots(), pred);
    }
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (const Scene* s : {static_cast<const Scene*>(_contentScene.get()), &_persistentScene})
        for (SceneObject* r : s->Roots())
            if (r->Name() == rootName)
                if (Transform* t = r->GetTransform().Find(nameOrPath.substr(slash + 1)))
                    if (t->Object().ActiveInHierarchy()) return &t->Object();
    return nullptr;
}

// ---------------------------------------------------------------- clocks for game code

namespace Time {
float DeltaTime() { return World::Current() ? World::Current()->GetClock().deltaTime : 0; }
float RealDeltaTime() { return World::Current() ? World::Current()->GetClock().realDeltaTime : 0; }
float GameTime() {
    return World::Current() ? static_cast<float>(World::Current()->GetClock().gameTime) : 0;
}
float RealTime() {
    return World::Current() ? static_cast<float>(World::Current()->GetClock().realTime) : 0;
}
float TimeScale() { return World::Current() ? World::Current()->GetClock().timeScale : 1; }
void SetTimeScale(float scale) {
    if (World::Current()) World::Current()->SetTimeScale(scale);
}
std::uint64_t FrameCount() { return World::Current() ? World::Current()->GetClock().frameCount : 0; }
}  // namespace Time

}  // namespace engine
