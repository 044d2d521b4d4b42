// The "CityBlocks" scene builder: a grid of city blocks with streets between them,
// each block cut into lots that hold one box building (or stay empty as a yard).
// From the scene file:
//
//   { "builder": "CityBlocks", "seed": 1234, "BlocksX": 4, "BlocksZ": 3,
//     "BlockSize": 40, "StreetWidth": 12, "Height": [6, 30] }
//
// Makes one root object (named by "Name") centred on "Center", holding a child per
// block ("Block_<x>_<z>") and in it the buildings ("Building_<n>"): each a unit box
// scaled to its size, with a box collider and a mesh, standing on y = 0 of the root.
// Pure: the same parameters and seed give the same recipes.
#pragma once

#include <vector>

#include "engine/core/Recipe.h"

namespace engine {
class SceneBuilderArgs;
}

namespace city {

inline constexpr const char* kCityBlocksBuilder = "CityBlocks";

std::vector<engine::ObjectRecipe> BuildCityBlocks(engine::SceneBuilderArgs& args);

// Registers the builders above and City's (City.h) with the engine's scene builder registry.
void RegisterSceneBuilders();

}  // namespace city
