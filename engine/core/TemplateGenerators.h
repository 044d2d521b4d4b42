// Template generators: named C++ functions that turn a table of content's own into
// templates, invoked from a templates file in place of the templates they make:
//
//   { "templates": [ { "generator": "Armoury", "table": "weapons/armoury.json" }, ... ] }
//
// The table is content/<table>, read as JSON and handed to the generator with its
// path. What the generator returns goes in with the file's own templates: template
// entries as a file would write them (plain recipes, or variants of templates from any
// file), recorded as coming from the table, so that every error names the table; and
// named meshes (ContentLibrary::FindMesh) for renderers and pictures to build.
// Generators run while templates load, once per content library: like scene builders
// they must be pure (no World, no services) and make the same content from the same
// table. The engine holds the mechanism; the game registers its generators at
// start-up, next to its component types.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct GeneratedContent {
    std::vector<nlohmann::json> templates;  // each an object recipe with its own "name"
    struct Mesh {
        std::string name;
        nlohmann::json recipe;  // in the form its renderer reads (engine/render/MeshRecipe.h)
    };
    std::vector<Mesh> meshes;
};

// `table`: the table file's JSON; `file`: its path, to name in errors. Throws
// ContentError naming `file` and the field for a table it cannot use.
using TemplateGenerator = std::function<GeneratedContent(const nlohmann::json& table, const std::string& file)>;

// Generators by name. Registration happens at start-up, before any content loads;
// look-ups then only read, from any thread.
class TemplateGeneratorRegistry {
public:
    static void Register(const std::string& name, TemplateGenerator generator);
    static const TemplateGenerator* Find(std::string_view name);
    static std::vector<std::string> Names();  // sorted

private:
    static std::map<std::string, TemplateGenerator, std::less<>>& Map();
};

}  // namespace engine
