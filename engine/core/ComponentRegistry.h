// What a recipe's component type names: a factory that adds it to an object.
// Registration happens at start-up, before content loads; look-ups then only read,
// from any thread (scene files are checked on the loading worker).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;
class Component;

class ComponentRegistry {
public:
    using Factory = std::function<Component*(SceneObject&)>;
    template <class T>
    static void Register(const std::string& typeName);
    static const Factory* Find(std::string_view typeName);
    static bool Known(std::string_view typeName) { return Find(typeName) != nullptr; }
    static std::vector<std::string> Names();  // sorted

private:
    static std::map<std::string, Factory, std::less<>>& Map();
};

}  // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
void ComponentRegistry::Register(const std::string& typeName) {
    Map()[typeName] = [](SceneObject& o) -> Component* { return o.AddComponent<T>(); };
}

}  // namespace engine
