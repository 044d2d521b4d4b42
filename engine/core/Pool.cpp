/*
 * Take hands out the most recently returned living instance of a template, or builds one; Return
 * switches it off and lists it again. Records are keyed by handle id because an address can be
 * reused by a later object.
 */
#include "engine/core/Pool.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

std::uint64_t ObjectPool::Key(const SceneObject* o) {
    const auto id = o->HandleId();
    // Index in the upper half, generation in the lower: {3, 5} becomes 0x0000000300000005.
    return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

SceneObject* ObjectPool::Take(const std::string& templateName, const Vec3& position,
                              const Quat& rotation) {
    auto& free = _free[templateName];
    while (!free.empty()) {
        SceneObject* o = free.back().Get();
        free.pop_back();
        if (!o || o->MarkedForDestroy()) continue;  // lost to a scene load or a Destroy
        _inPool.erase(Key(o));
        // Posed before it is switched on, so it is not active at its old place.
        o->GetTransform().SetPositionAndRotation(position, rotation);
        o->SetActive(true);
        return o;
    }
    SceneObject* o = _world.Instantiate(templateName, position, rotation);
    if (!o) return nullptr;
    _origin[Key(o)] = {templateName, o->Ref()};
    // Instances die with scene loads; sweep their records now and then.
    if (++_madeSinceSweep >= 256) ForgetDestroyed();
    return o;
}

void ObjectPool::Return(SceneObject* object) {
    if (!object) return;
    const std::uint64_t key = Key(object);
    auto it = _origin.find(key);
    if (it == _origin.end()) {
        Log::Warning(Str("'", object->Name(), "' was not taken from the pool; destroying it"));
        _world.Destroy(object);
        return;
    }
    // A second entry in the free list would let two Takes hand out the same object.
    if (!_inPool.insert(key).second) return;  // returned twice
    object->SetActive(false);
    object->GetTransform().SetParent(nullptr, true);
    _free[it->second.templateName].push_back(object->Ref());
}

void ObjectPool::ForgetDestroyed() {
    _madeSinceSweep = 0;
    for (auto it = _origin.begin(); it != _origin.end();) {
        if (it->second.object.Alive()) {
            ++it;
        } else {
            // The _inPool key goes too, as Take drops dead entries from the free list without
            // erasing theirs.
            _inPool.erase(it->first);
            it = _origin.erase(it);
        }
    }
}

void ObjectPool::Prewarm(const std::string& templateName, int count) {
    // All are held before any is returned; otherwise each Take would get the same instance back.
    // Instances already free count towards the total: with two free, a count of 3 builds one.
    std::vector<SceneObject*> made;
    for (int i = 0; i < count; ++i)
        if (SceneObject* o = Take(templateName, Vec3(0), IdentityQuat())) made.push_back(o);
    for (SceneObject* o : made) Return(o);
}

std::size_t ObjectPool::FreeCount(const std::string& templateName) const {
    auto it = _free.find(templateName);
    if (it == _free.end()) return 0;
    std::size_t n = 0;
    for (const ObjectRef& r : it->second)
        if (r) ++n;
    return n;
}

}  // namespace engine
