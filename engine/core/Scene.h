// A loaded scene: a name and its root objects. The World keeps one content scene
// (replaced by scene loads) and one scene for objects that survive loads.
#pragma once

#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}
    const std::string& Name() const { return _name; }
    const std::vector<SceneObject*>& Roots() const { return _roots; }

private:
    friend class World;
    friend class SceneObject;
    friend class Transform;
    void AddRoot(SceneObject* o) { _roots.push_back(o); }
    void RemoveRoot(SceneObject* o);

    std::string _name;
    std::vector<SceneObject*> _roots;
};

}  // namespace engine
