// Textures made from a name, on the CPU (no GL): what a material's "_BaseMap" may
// name. "white", "zone_stripes" (diagonal stripes of varying opacity, for the red
// zone's wall), "checker", "noise", and the town's: "facade" (a window bay a repeat,
// its first axis up the wall), "roof", "road" (markings along its first axis),
// "pavement", "crate", "crossing" (zebra bars along its second axis), and "tones"
// (a grey band per tone of the recipe meshes, engine/render/MeshRecipe.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine::render_internal {

struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows bottom-up
    bool translucent = false;        // some texel's alpha is below 1
};

// False for an unknown name.
bool BuildProceduralTexture(std::string_view name, TextureImage& out);
std::span<const std::string_view> ProceduralTextureNames();

}  // namespace engine::render_internal
