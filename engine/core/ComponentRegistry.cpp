/*
 * Keeps the factories in one map created on first use, so registration works however early it
 * runs. Look-ups take a string_view without building a string; an unknown name gives null.
 */
#include "engine/core/ComponentRegistry.h"

namespace engine {

std::map<std::string, ComponentRegistry::Factory, std::less<>>& ComponentRegistry::Map() {
    static std::map<std::string, Factory, std::less<>> map;
    return map;
}

const ComponentRegistry::Factory* ComponentRegistry::Find(std::string_view typeName) {
    auto& m = Map();
    auto it = m.find(typeName);
    return it == m.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (const auto& [name, f] : Map()) out.push_back(name);
    return out;
}

}  // namespace engine
