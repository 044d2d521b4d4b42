// The content library: every template (read at start-up from content/templates/*.json,
// variants resolved) and the scenes (content/scenes/<name>.json, parsed on demand,
// builder entries expanded). What it hands out are complete recipes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Recipe.h"

namespace engine {

class ContentLibrary {
public:
    explicit ContentLibrary(std::string root) : _root(std::move(root)) {}

    // Reads every templates/*.json (in name order) and resolves the variants among
    // them; a variant's base may be in any file. Throws ContentError on the first bad
    // template: an unknown base, a loop of bases, an override that matches nothing.
    void LoadTemplates();
    // Adds or replaces a template (tests, tools).
    void AddTemplate(std::string name, ObjectRecipe recipe, std::string file);
    // Parses one template recipe (plain, or a variant of a template already here) and
    // adds it under its name. Throws ContentError.
    void AddTemplateJson(const nlohmann::json& j, const std::string& file);
    struct Template {
        ObjectRecipe recipe;
        std::string file;
    };
    const Template* FindTemplate(std::string_view name) const;
    std::vector<std::string> TemplateNames() const;

    // A scene's JSON as a recipe: builder entries expanded, variants resolved against
    // the templates, the content hash set. Throws ContentError. Safe on the loading
    // worker while the templates are not being changed.
    SceneRecipe ParseScene(const nlohmann::json& j, const std::string& file) const;
    // Parses scenes/<name>.json, or returns a scene added in code. Thread-safe.
    std::shared_ptr<const SceneRecipe> LoadScene(const std::string& name) const;
    // Adds a scene in code; its content hash is set here when it has none.
    void AddScene(SceneRecipe recipe);
    std::vector<std::string> SceneNames() const;
    const std::string& Root() const { return _root; }

    // The content hash of scene objects: FNV-1a over their JSON and that of every
    // template they copy (directly or through other copies), in name order.
    std::uint64_t HashObjects(const std::vector<ObjectRecipe>& objects) const;

    // Values that are not object recipes: content/<relative path> as JSON.
    nlohmann::json ReadData(const std::string& relativePath) const;

private:
    BaseLookup ResolvedBases() const;

    std::string _root;
    std::map<std::string, Template, std::less<>> _templates;
    mutable std::mutex _sceneLock;
    std::map<std::string, std::shared_ptr<const SceneRecipe>> _addedScenes;
};

}  // namespace engine
