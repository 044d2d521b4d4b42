// The object pool, keyed by template name. Taking activates an instance at a pose;
// returning deactivates it for reuse. Instances live in the content scene like any
// object: a scene load destroys them, and the pool then builds new ones.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class World;
class SceneObject;

class ObjectPool {
public:
    explicit ObjectPool(World& world) : _world(world) {}

    // An instance of the template, active, at the given pose (null for an unknown
    // template, logged).
    SceneObject* Take(const std::string& templateName, const Vec3& position, const Quat& rotation);
    // Deactivates the instance and keeps it for the next Take of its template.
    // Returning an instance that is already in the pool does nothing; objects the pool
    // did not make are logged and destroyed instead.
    void Return(SceneObject* object);
    // Builds instances ahead of time so the first Takes do not build.
    void Prewarm(const std::string& templateName, int count);

    std::size_t FreeCount(const std::string& templateName) const;

private:
    struct Origin {
        std::string templateName;
        ObjectRef object;
    };
    static std::uint64_t Key(const SceneObject* o);
    void ForgetDestroyed();

    World& _world;
    std::map<std::string, std::vector<ObjectRef>, std::less<>> _free;
    std::map<std::uint64_t, Origin> _origin;  // every instance made, by handle id
    std::set<std::uint64_t> _inPool;          // instances waiting in a free list
    std::size_t _madeSinceSweep = 0;
};

}  // namespace engine
