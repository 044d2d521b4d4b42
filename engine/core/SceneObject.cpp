#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

void Scene::RemoveRoot(SceneObject* o) {
    _roots.erase(std::remove(_roots.begin(), _roots.end(), o), _roots.end());
}

SceneObject::SceneObject(World& world, std::string name)
    : _world(world), _name(std::move(name)), _transform(*this) {
    _id = world._handles.Register(this);
}

// Destroyed objects and components were unregistered already; this covers those the
// World frees at teardown without a destruction pass.
SceneObject::~SceneObject() {
    _world._handles.Unregister(_id);
    for (const auto& c : _components) _world._handles.Unregister(c->_id);
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error(Str("Layer ", layer, " is out of range 0..31 on '", _name, "'"));
        return;
    }
    if (layer == _layer) return;
    _layer = layer;
    _transform.NoteWatchedChange();  // the physics filters follow the layer
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c, std::uint32_t hooks) {
    Component* raw = c.get();
    raw->_object = this;
    raw->_hooks = hooks;
    raw->_id = _world._handles.Register(raw);
    _components.push_back(std::move(c));
    _world.RegisterComponent(raw);
    if (_activeInHierarchy && !_suspendWake) _world.WakeComponent(*raw);
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActiveInHierarchy();
}

void SceneObject::RefreshActiveInHierarchy() {
    const Transform* parent = _transform.Parent();
    const bool now = _activeSelf && (!parent || parent->Object()._activeInHierarchy);
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    // Order: this object's components, then the children's, so parents wake first.
    // By index: a hook may add a component, which grows the list under the walk (the
    // added one is woken by AddComponent itself and seen again here harmlessly).
    if (now) {
        if (!_suspendWake)
            for (std::size_t i = 0; i < _components.size(); ++i) _world.WakeComponent(*_components[i]);
    } else {
        for (std::size_t i = 0; i < _components.size(); ++i) _world.SleepComponent(*_components[i]);
    }
    // Children may change their own flags in hooks above; walk a snapshot count.
    for (std::size_t i = 0; i < _transform._children.size(); ++i)
        _transform._children[i]->_owner.RefreshActiveInHierarchy();
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (Transform* c : _transform._children) c->_owner.SetSceneRecursive(scene);
}

}  // namespace engine
