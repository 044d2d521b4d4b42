// The weapons' pictures, drawn on the CPU from their own meshes into the World's
// sprite atlas (engine/ui/SpriteAtlas.h): for the HUD's pick-weapon slot one per kind
// and colour of every weapon template, in the colour its mesh is painted; for the kill
// feed one per kind, a light silhouette to sit on a dark plate; and a default of each,
// for a kind or colour that has none. Names are registered at start-up, pixels drawn
// when a picture is first shown (never, headless).
#pragma once

#include <string>

#include "game/weapons/WeaponName.h"

namespace engine {
class World;
}

// "weapon/AK74/Green"
std::string WeaponPicture(WeaponName weap, WeaponColor color);
// "feed/AK74"
std::string FeedPicture(WeaponName weap);
inline constexpr const char* kDefaultWeaponPicture = "weapon/unknown";
inline constexpr const char* kDefaultFeedPicture = "feed/unknown";

// Sizes in pixels, twice what the interface shows at its reference resolution.
inline constexpr int kWeaponPictureWidth = 192, kWeaponPictureHeight = 96;
inline constexpr int kFeedPictureWidth = 144, kFeedPictureHeight = 56;

// Registers the pictures of every weapon template of `world`'s content: a template
// whose root carries a WeaponController and a MeshRenderer naming a content mesh.
void InstallWeaponPictures(engine::World& world);
