#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <future>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Pool.h"

namespace engine {

namespace {
World* g_current = nullptr;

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

struct SceneLoad::Impl {
    std::future<std::shared_ptr<const SceneRecipe>> future;
};

float SceneLoad::Progress() const {
    if (_done) return 1.0f;
    if (_impl && _impl->future.valid() &&
        _impl->future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return 0.9f;
    return 0.0f;
}

World* World::Current() { return g_current; }

World::World(WorldConfig config) : _config(std::move(config)), _random(_config.seed) {
    assert(!g_current && "only one World at a time");
    g_current = this;
    _clock.maxDeltaTime = _config.maxDeltaTime;
    _contentScene = std::make_unique<Scene>("Untitled");
    _pool = std::make_unique<ObjectPool>(*this);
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
    // Teardown runs the destruction hooks; objects those hooks create are swept too.
    for (int pass = 0; pass < 4 && !_objects.empty(); ++pass) {
        std::vector<ObjectRef> roots;
        for (SceneObject* r : _contentScene->Roots()) roots.push_back(r->Ref());
        for (SceneObject* r : _persistentScene.Roots()) roots.push_back(r->Ref());
        for (ObjectRef& r : roots)
            if (SceneObject* o = r.Get()) DestroyNow(*o);
        FlushDestroyQueue();
        CompactComponents();
    }
    _pendingLoad.reset();
    for (auto& o : _objects)
        for (auto& c : o->_components) _scheduler.StopAllOf(*c);
    _objects.clear();
    _pool.reset();
    TearDownServices();
    if (g_current == this) g_current = nullptr;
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

    // 2. Input and application notifications.
    for (FrameSystem* s : _systems) s->InputStep();
    DeliverNotifications();
    phase(FramePhase::Input);

    // 3. Physics (fixed steps inside the system), then its trigger events.
    for (FrameSystem* s : _systems) s->Physics(_clock.deltaTime);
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
    // _enableNotified is "enabled, created and active in the hierarchy" kept on the
    // component itself, so the check reads no other object.
    for (std::size_t i = 0, n = _updaters.size(); i < n; ++i) {
        Component* c = _updaters[i];
        if (c->_started && c->_enableNotified) c->Update();
    }
    for (FrameSystem* s : _systems) s->Update(_clock.deltaTime);
    phase(FramePhase::Update);

    // 6. Timed routines whose waits ended.
    _scheduler.ResumeTimed(_clock);
    phase(FramePhase::Routines);

    // 7. After-update hooks.
    for (std::size_t i = 0, n = _lateUpdaters.size(); i < n; ++i) {
        Component* c = _lateUpdaters[i];
        if (c->_started && c->_enableNotified) c->LateUpdate();
    }
    phase(FramePhase::LateUpdate);

    // 8. Rendering.
    for (FrameSystem* s : _systems) s->Render();
    phase(FramePhase::Render);

    // 9. Routines waiting for the end of the frame.
    _scheduler.ResumeEndOfFrame(_clock);
    phase(FramePhase::EndOfFrame);

    // 10. Deferred destruction, then a finished scene load.
    FlushDestroyQueue();
    SwitchScene();
    CompactComponents();
    _scheduler.Compact();
    phase(FramePhase::Cleanup);

    _profile.totalMs = MsSince(frameStart);
    _inFrame = false;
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

void World::CompactComponents() {
    if (!_componentsDirty) return;
    auto gone = [](Component* c) { return c->_destroyed; };
    // Start queue entries are raw pointers too: drop the dead before they are freed.
    std::erase_if(_startQueue, gone);
    std::erase_if(_components, gone);
    std::erase_if(_updaters, gone);
    std::erase_if(_lateUpdaters, gone);
    _componentsDirty = false;
    // Destroyed objects and components were kept until their pointers left the lists.
    for (auto& o : _objects) {
        auto& comps = o->_components;
        comps.erase(std::remove_if(comps.begin(), comps.end(),
                                   [](const std::unique_ptr<Component>& c) { return c->_destroyed; }),
                    comps.end());
    }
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

void World::Destroy(Component* component) {
    if (!component || component->_destroyed) return;
    _destroyComponentQueue.push_back(Handle<Component>(component));
}

void World::MarkSurviveLoads(SceneObject* object) {
    if (!object) return;
    SceneObject& root = object->GetTransform().Root().Object();
    if (root._scene == &_persistentScene) return;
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
            HandleTable::Unregister(c._id);
            --_liveComponents;
            _componentsDirty = true;
        }
    });
    Transform& tr = object.GetTransform();
    if (tr.Parent())
        tr.DetachFromParent();
    else if (object._scene)
        object._scene->RemoveRoot(&object);
    ForSubtree(object, [this](SceneObject& o) {
        HandleTable::Unregister(o._id);
        o._id.generation = 0;  // marks it for removal in CompactComponents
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
    HandleTable::Unregister(c._id);
    --_liveComponents;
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
    CompactComponents();
}

// ---------------------------------------------------------------- scenes

std::shared_ptr<SceneLoad> World::LoadSceneAsync(std::string name) {
    auto load = std::make_shared<SceneLoad>();
    load->_name = name;
    load->_impl = std::make_shared<SceneLoad::Impl>();
    ContentLibrary* lib = _content.get();
    load->_impl->future = std::async(std::launch::async, [lib, name] { return lib->LoadScene(name); });
    if (_pendingLoad) Log::Warning(Str("Scene load '", _pendingLoad->_name, "' replaced by '", name, "'"));
    _pendingLoad = load;
    return load;
}

void World::SwitchScene() {
    if (!_pendingLoad || !_pendingLoad->allowSceneActivation) return;
    auto& future = _pendingLoad->_impl->future;
    if (!_config.deterministicLoads &&
        future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::shared_ptr<SceneLoad> load = std::move(_pendingLoad);
    std::shared_ptr<const SceneRecipe> recipe;
    try {
        recipe = future.get();
    } catch (const ContentError& e) {
        Log::Error(e.what());
    } catch (const std::exception& e) {
        Log::Error(Str("Scene '", load->_name, "' failed to load: ", e.what()));
    }
    load->_done = true;
    if (!recipe) {
        load->_failed = true;
        return;
    }
    ClearContentScene();
    // The cleared scene is reused, so no object can be left pointing at a freed one.
    _contentScene->_name = recipe->name;
    std::vector<SceneObject*> roots;
    BuildScene(*recipe, roots);
}

bool World::LoadSceneNow(const std::string& name) {
    if (_inFrame) {
        Log::Error(Str("LoadSceneNow('", name, "') inside a frame; use LoadSceneAsync"));
        return false;
    }
    std::shared_ptr<const SceneRecipe> recipe;
    try {
        recipe = _content->LoadScene(name);
    } catch (const ContentError& e) {
        Log::Error(e.what());
        return false;
    }
    ClearContentScene();
    // The cleared scene is reused, so no object can be left pointing at a freed one.
    _contentScene->_name = recipe->name;
    std::vector<SceneObject*> roots;
    BuildScene(*recipe, roots);
    return true;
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
