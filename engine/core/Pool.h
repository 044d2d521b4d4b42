// The object pool, keyed by template name. Taking activates an instance at a pose;
// returning deactivates it for reuse. Pooled instances belong to the pool's World
// scene they were made in and are rebuilt after a scene load destroys them.
#pragma once

#include <map>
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
    // Objects the pool did not make are logged and destroyed instead.
    void Return(SceneObject* object);
    // Builds instances ahead of time so the first Takes do not build.
    void Prewarm(const std::string& templateName, int count);

    std::size_t FreeCount(const std::string& templateName) const;

private:
    struct Entry {
        std::vector<ObjectRef> free;
    };
    World& _world;
    std::map<std::string, Entry, std::less<>> _entries;
    std::map<std::uint64_t, std::string> _origin;  // handle id -> template name
    static std::uint64_t Key(const SceneObject* o);
};

}  // namespace engine
