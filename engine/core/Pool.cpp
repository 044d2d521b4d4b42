#include "engine/core/Pool.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

std::uint64_t ObjectPool::Key(const SceneObject* o) {
    const auto id = o->HandleId();
    return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

SceneObject* ObjectPool::Take(const std::string& templateName, const Vec3& position,
                              const Quat& rotation) {
    Entry& e = _entries[templateName];
    while (!e.free.empty()) {
        SceneObject* o = e.free.back().Get();
        e.free.pop_back();
        if (!o || o->MarkedForDestroy()) continue;  // lost to a scene load or a Destroy
        o->GetTransform().SetPositionAndRotation(position, rotation);
        o->SetActive(true);
        return o;
    }
    SceneObject* o = _world.Instantiate(templateName, position, rotation);
    if (o) _origin[Key(o)] = templateName;
    return o;
}

void ObjectPool::Return(SceneObject* object) {
    if (!object) return;
    auto it = _origin.find(Key(object));
    if (it == _origin.end()) {
        Log::Warning(Str("'", object->Name(), "' was not taken from the pool; destroying it"));
        _world.Destroy(object);
        return;
    }
    if (!object->ActiveSelf()) return;  // returned twice
    object->SetActive(false);
    object->GetTransform().SetParent(nullptr, true);
    _entries[it->second].free.push_back(ObjectRef(object));
}

void ObjectPool::Prewarm(const std::string& templateName, int count) {
    std::vector<SceneObject*> made;
    for (int i = 0; i < count; ++i)
        if (SceneObject* o = Take(templateName, Vec3(0), IdentityQuat())) made.push_back(o);
    for (SceneObject* o : made) Return(o);
}

std::size_t ObjectPool::FreeCount(const std::string& templateName) const {
    auto it = _entries.find(templateName);
    if (it == _entries.end()) return 0;
    std::size_t n = 0;
    for (const ObjectRef& r : it->second.free)
        if (r) ++n;
    return n;
}

}  // namespace engine
