// Named resources: plain JSON values the game looks up by name, kept in the content
// folder as resources/<name>.json and read each time they are asked for. Tests (and
// tools) may add a resource to a World in code; an added one hides the file.
//
// Failures never throw: the result is empty and `error` says why in words that never
// quote the file's contents (resources may hold keys that must stay out of the log).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class World;

class Resources {
public:
    // The resource `name` of the current World: one added in code, else
    // <content>/resources/<name>.json. Empty when there is no World, no such resource
    // or the file is not valid JSON; `error` (when given) then says which.
    static std::optional<nlohmann::json> Load(std::string_view name, std::string* error = nullptr);
    static std::optional<nlohmann::json> Load(const World& world, std::string_view name,
                                              std::string* error = nullptr);
    // Adds or replaces `name` for this World only.
    static void Add(World& world, std::string name, nlohmann::json value);
    static void Remove(World& world, std::string_view name);
};

}  // namespace engine
