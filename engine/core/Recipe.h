// Recipes: the parsed form of content files. An object recipe describes one object
// and its subtree (pose, components with their field values, children); a template
// is a named object recipe, a scene a named list of them. The JSON format is
// described in content/README.md; in short:
//
//   { "name": "Crate", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "BoxCollider", "Size": [1, 1, 1] } ],
//     "children": [ ... ] }
//
// Lower-case keys are the format's own words; component fields are capitalised.
// Other forms of an object:
//   { "template": "Wall", "position": ... }   a copy of a template, made when built,
//                                             with its root's pose overridden
//   { "base": "Bot", "override": { ... } }     a variant: the base template's recipe,
//                                             edited, resolved here at load
// and, in a scene's object list only, { "builder": "CityBlocks", ... }: objects a
// registered scene builder makes (SceneBuilders.h), in that entry's place.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

// A content file that cannot be used; the message names the file and the field.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ComponentRecipe {
    std::string type;
    nlohmann::json fields;  // everything but "type"
};

struct ObjectRecipe {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0};
    Vec3 rotation{0};  // Euler degrees
    Vec3 scale{1};
    std::string templateName;  // non-empty: a copy of that template
    bool hasName = false, hasTag = false, hasLayer = false, hasActive = false;
    bool hasPosition = false, hasRotation = false, hasScale = false;
    // Paths in this subtree's fields start here, as they do at a template's root: set
    // on a resolved variant, whose fields were written against its base's root.
    bool referenceRoot = false;
    std::vector<ComponentRecipe> components;
    std::vector<ObjectRecipe> children;
};

struct SceneRecipe {
    std::string name;
    std::string file;
    // The scene file's "seed" (0 when it gives none): the default seed of its builder
    // entries, and with `contentHash` what a cache of work derived from the scene
    // (a navigation mesh) keys on.
    std::uint64_t seed = 0;
    bool hasSeed = false;
    // Builder entries already expanded and variants resolved: only object recipes.
    std::vector<ObjectRecipe> objects;
    // FNV-1a over the expanded objects and every template they copy (set by the
    // content library; 0 for a scene parsed without one). Equal hashes, equal scenes.
    std::uint64_t contentHash = 0;
};

// Finds the resolved recipe of a variant's base template; throws ContentError
// (naming `file` and `path`) when there is none or the bases form a loop.
using BaseLookup =
    std::function<const ObjectRecipe&(const std::string& base, const std::string& file, const std::string& path)>;

// Parses recipes; throws ContentError naming `file` and the JSON path. Without a
// `bases` lookup a variant ("base") is refused.
ObjectRecipe ParseObjectRecipe(const nlohmann::json& j, const std::string& file, const std::string& path,
                               const BaseLookup& bases = {});
SceneRecipe ParseSceneRecipe(const nlohmann::json& j, const std::string& file, const BaseLookup& bases = {});
nlohmann::json ReadJsonFile(const std::string& file);  // throws ContentError

// The recipe back as JSON that parses to an equal recipe (has-flags included; a
// resolved variant becomes the plain object it resolved to). Deterministic: the
// text of its dump is what scene hashes are made of.
nlohmann::json RecipeToJson(const ObjectRecipe& recipe);
// FNV-1a 64 of text, chained from `hash`.
std::uint64_t HashText(std::string_view text, std::uint64_t hash = 14695981039346656037ull);

}  // namespace engine
