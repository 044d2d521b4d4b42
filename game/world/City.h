// The "City" scene builder: the battle map's town. A grid of blocks drawn from a
// layout of letters, streets with pavements and markings between and around them,
// buildings with flat roofs and parapets (some on pillars, with an open ground floor
// to walk through), open squares, a park, low cover on every street, and the weapon
// and box sockets the match fills. From the scene file:
//
//   { "builder": "City", "seed": 2024, "Layout": ["OORR", "ODSR", "PDDR", "OOSR"],
//     "BlockSize": 30, "StreetWidth": 8, "Pavement": 2 }
//
// Layout: one string per row of blocks, row 0 at the lowest z, column 0 at the lowest
// x; every row as long as the first. Letters: "D" downtown (tall, grey and glass),
// "O" old town (low, warm plaster), "R" residential (middling, pastel), "S" an open
// square, "P" a park. Streets run between all blocks and round the outside, so the
// town measures columns * BlockSize + (columns + 1) * StreetWidth across.
//
// Makes three roots, all at "Center":
//   "<Name>"          the town: "Block_<x>_<z>" ("Building_<n>" each with "Body",
//                     "Roof", "Parapet_<i>", maybe "Pillar_<i>" and "Hut"; or the
//                     square's or park's furniture; then its "Pavement"), "Cover"
//                     (street props: cars, crates, barriers, low walls, trees), "Roads"
//                     ("Junction_<n>", "Road_<n>" segments, "Crossing_<n>").
//   "WeaponSockets"   empty objects "WeaponSocket_<n>" on streets, squares and roofs.
//   "BoxSockets"      empty objects "BoxSocket_<n>" on streets, squares and the park.
// Solid pieces carry a box collider; flat ground dressing (roads, pavements, grass)
// is drawn only, a few centimetres proud of the ground. Heights stay within 4-25 m,
// roof huts included. Pure: the same parameters and seed give the same recipes.
#pragma once

#include <vector>

#include "engine/core/Recipe.h"

namespace engine {
class SceneBuilderArgs;
}

namespace city {

inline constexpr const char* kCityBuilder = "City";

std::vector<engine::ObjectRecipe> BuildCity(engine::SceneBuilderArgs& args);

}  // namespace city
