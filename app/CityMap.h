// The battle city's picture for the minimap: the town straight down, without its
// characters, pickups, weapons, plane or zone wall, registered in the World's sprite
// atlas as kCityMapPicture once the battle scene has loaded. The picture is
// kCityMapWidth metres square around the world origin, north (+z) up and east (+x)
// right (engine/render/MapPicture.h), so the minimap maps world (x, z) straight onto it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/MapPicture.h"

namespace engine {
class Renderer;
class World;
}  // namespace engine

inline constexpr const char* kCityMapPicture = "minimap/city";
inline constexpr float kCityMapWidth = 158.6f;  // metres, square
inline constexpr int kCityMapPixels = 1024;

// What the map leaves out, for the World's loaded content: the layers of the Character
// template's root and ragdoll limbs and of the money it leaves, and meshes under the
// match's items, weapons, plane and zone.
engine::MapPictureOptions CityMapOptions(const engine::World& world);

// Draws the loaded city and registers it (engine::AddTopDownPicture).
bool AddCityMap(engine::World& world, engine::Renderer& renderer, int pixels, std::string& error);

// Once the scene has loaded: the picture, when the scene has a minimap to show it
// (true then); a failure is logged and the minimap goes without.
bool AddCityMapForMinimap(engine::World& world, engine::Renderer& renderer);

// Loads `scene` of `contentDir` for `seed` in a hidden window, draws its map and writes
// it to the PNG `file`; prints how long the drawing took.
bool WriteCityMap(const std::string& contentDir, const std::string& scene, std::uint64_t seed, int pixels,
                  const std::string& file, std::string& error);
