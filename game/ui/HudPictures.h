// The match interface's own pictures, drawn on the CPU into the World's sprite atlas
// when first shown (never, headless): white shapes that the widgets tint.
//   "hud/arrow"       a damage-arrow chevron pointing up, with a soft glow
//   "minimap/player"  the player's arrow at the minimap's centre, pointing up
//   "minimap/zone"    a thin ring, the red zone's edge on the minimap
//   "hud/hand"        the tutorial's pointing hand, white with a dark outline
#pragma once

namespace engine {
class World;
}

inline constexpr const char* kHudArrowPicture = "hud/arrow";
inline constexpr const char* kMinimapPlayerPicture = "minimap/player";
inline constexpr const char* kMinimapZonePicture = "minimap/zone";
inline constexpr const char* kHandPicture = "hud/hand";

// Registers the names; pixels are drawn on first use.
void InstallHudPictures(engine::World& world);
