// The content library: every template (read at start-up from content/templates/*.json,
// generator entries run, variants resolved), the meshes generators make, and the
// scenes (content/scenes/<name>.json, parsed on demand, builder entries expanded).
// What it hands out are complete recipes.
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

    // Reads every templates/*.json (in name order), runs their generator entries
    // (TemplateGenerators.h) and resolves the variants among them all; a variant's base
    // may be in any file. Throws ContentError on the first bad template: an unknown
    // base, a loop of bases, an override that matches nothing, a table its generator
    // refuses, a name made twice.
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

    // Named meshes made by generators: a recipe in the form engine/render/MeshRecipe.h
    // reads, and the file it came from. A mesh renderer naming one draws it. Read-only
    // once templates have loaded.
    struct Mesh {
        nlohmann::json recipe;
        std::string file;
    };
    // Adds or replaces a mesh (tests, tools).
    void AddMesh(std::string name, nlohmann::json recipe, std::string file);
    const Mesh* FindMesh(std::string_view name) const;
    std::vector<std::string> MeshNames() const;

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
    std::map<std::string, Mesh, std::less<>> _meshes;
    mutable std::mutex _sceneLock;
    std::map<std::string, std::shared_ptr<const SceneRecipe>> _addedScenes;
};

}  // namespace engine
