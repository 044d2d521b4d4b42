/*
 * Finds a JSON value by name, first among those added to the World in code and then in the content
 * folder. Load without a World argument only picks the current World and passes on to the other
 * Load. Nothing read from disk is cached, so a changed file is seen at the next call, while Add
 * and Remove touch only the World's own map.
 */
#include "engine/platform/Resources.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct AddedResources {
    std::map<std::string, nlohmann::json, std::less<>> values;
};

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The name becomes part of a file path, so separators are refused: "ui.main" passes, "a/b" fails
// on the slash and "a..b" on the last test.
bool PlainName(std::string_view name) {
    if (name.empty()) return false;
    // The cast is needed because isalnum is undefined for negative char values.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return name.find("..") == std::string_view::npos;
}
}  // namespace

std::optional<nlohmann::json> Resources::Load(std::string_view name, std::string* error) {
    const World* world = World::Current();
    if (!world) {
        SetError(error, "no World to read resources from");
        return std::nullopt;
    }
    return Load(*world, name, error);
}

std::optional<nlohmann::json> Resources::Load(const World& world, std::string_view name, std::string* error) {
    const auto& added = world.Local<AddedResources>().values;
    // Looked up before the name check and the content folder, so an added resource may have any
    // name and works in a run without content. The caller gets a copy.
    if (auto it = added.find(name); it != added.end()) return it->second;
    if (!PlainName(name)) {
        SetError(error, Str("resource name '", name, "' is not a plain name"));
        return std::nullopt;
    }
    const std::string& root = world.Content()->Root();
    if (root.empty()) {
        SetError(error, Str("resource '", name, "': this run has no content folder"));
        return std::nullopt;
    }
    const std::string file =
        (std::filesystem::path(root) / "resources" / (std::string(name) + ".json")).string();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        SetError(error, Str("resource '", name, "': ", file, " cannot be opened"));
        return std::nullopt;
    }
    // parse_error is caught first because it derives from the general exception and alone carries
    // the byte position.
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own message quotes what it last read: only the place is given.
        SetError(error, Str("resource '", name, "': ", file, " is not valid JSON (at byte ", e.byte, ")"));
    } catch (const nlohmann::json::exception&) {
        SetError(error, Str("resource '", name, "': ", file, " is not valid JSON"));
    }
    return std::nullopt;
}

void Resources::Add(World& world, std::string name, nlohmann::json value) {
    world.Local<AddedResources>().values[std::move(name)] = std::move(value);
}

void Resources::Remove(World& world, std::string_view name) {
    auto& added = world.Local<AddedResources>().values;
    // Once the added value is gone, Load sees the file of that name again.
    if (auto it = added.find(name); it != added.end()) added.erase(it);
}

}  // namespace engine
