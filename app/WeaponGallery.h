// Looking at the weapons: the gallery scene (battle --weapons) lays every weapon of the
// table out on a grid in front of a backdrop, seen from its outer (+x) side, with its
// name and numbers, its HUD picture and its kill-feed picture beneath; and the picture
// atlas can be written out as a PNG (battle --weapon-atlas FILE), drawn on the CPU.
#pragma once

#include <string>

namespace engine {
class World;
}

inline constexpr const char* kWeaponGalleryScene = "WeaponGallery";

// Adds the scene "WeaponGallery" to `world`'s content, laid out for a screen of
// `aspect` (width / height). False, with the reason in `error`, when the weapon table
// cannot be read.
bool AddWeaponGallery(engine::World& world, float aspect, std::string& error);

// Draws every picture of `world`'s sprite atlas and writes the atlas to `file`.
bool WriteSpriteAtlas(engine::World& world, const std::string& file, std::string& error);
