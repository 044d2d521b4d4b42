/*
 * Keeps one process-wide map from names to template generators, which registration fills and
 * look-ups read.
 */
#include "engine/core/TemplateGenerators.h"

namespace engine {

std::map<std::string, TemplateGenerator, std::less<>>& TemplateGeneratorRegistry::Map() {
    // Built on the first call, so it exists however early a registration runs.
    static std::map<std::string, TemplateGenerator, std::less<>> map;
    return map;
}

void TemplateGeneratorRegistry::Register(const std::string& name, TemplateGenerator generator) {
    Map()[name] = std::move(generator);
}

const TemplateGenerator* TemplateGeneratorRegistry::Find(std::string_view name) {
    auto& m = Map();
    // Map nodes stay put, so the returned pointer survives later registrations.
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

std::vector<std::string> TemplateGeneratorRegistry::Names() {
    std::vector<std::string> out;
    for (const auto& [name, g] : Map()) out.push_back(name);
    return out;
}

}  // namespace engine
