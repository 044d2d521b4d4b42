// Pieces of recipe parsing shared by plain objects, variants and scene builders.
#pragma once

#include <string>

#include "engine/core/Recipe.h"

namespace engine::recipe_detail {

[[noreturn]] void Fail(const std::string& file, const std::string& path, const std::string& message);

// The pose and identity keys (name, tag, layer, active, position, rotation, scale)
// present in `j`, each setting its value and has-flag. Other keys are left alone.
void ParsePoseKeys(const nlohmann::json& j, ObjectRecipe& r, const std::string& file, const std::string& here);
// Appends the component recipes of a "components" array.
void ParseComponents(const nlohmann::json& cs, ObjectRecipe& r, const std::string& file, const std::string& here);
// Appends the child recipes of a "children" array.
void ParseChildren(const nlohmann::json& ch, ObjectRecipe& r, const std::string& file, const std::string& here,
                   const BaseLookup& bases);

// A variant object (one with "base"): the base's recipe with the variant's edits.
ObjectRecipe ParseVariant(const nlohmann::json& j, const std::string& file, const std::string& path,
                          const BaseLookup& bases);

}  // namespace engine::recipe_detail
