// Meshes put together from simple parts, as content describes them: however many
// parts, they make one mesh and so one draw instance. Each part has a tone, the band
// of the "tones" texture its vertices sample, so that one material colour paints the
// body while the metal and the grips come out darker.
//
//   [ {"Shape": "box",  "Position": [0, 0.03, 0.1], "Size": [0.05, 0.08, 0.4]},
//     {"Shape": "tube", "Position": [0, 0.05, 0.45], "Size": [0.025, 0.025, 0.3], "Tone": "metal"},
//     {"Shape": "wedge", "Position": [0, 0, -0.2], "Size": [0.04, 0.1, 0.2], "Taper": 0.5,
//      "Rotation": [10, 0, 0], "Tone": "dark"} ]
//
// Units are metres before the object's scale. Every shape is centred on its position,
// sized by `Size` along its own x, y, z, then turned by `Rotation` (Euler degrees):
//   box    a box
//   tube   a round tube along z, capped; its +z end scaled across by Taper (a cone at 0)
//   wedge  a box whose height falls from Size.y at +z to Size.y * Taper at -z, its
//          bottom flat (stocks, grips, sloped sights)
//   ball   an ellipsoid
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

class ContentLibrary;

enum class MeshShape { Box, Tube, Wedge, Ball };
enum class MeshTone { Paint, Metal, Dark };

struct MeshPart {
    MeshShape shape = MeshShape::Box;
    Vec3 position{0};
    Vec3 size{0.1f};     // [Limit: each > 0, <= 10]
    Vec3 rotation{0};    // Euler degrees
    MeshTone tone = MeshTone::Paint;
    float taper = 1;     // tube and wedge [Limit: 0..4]
};

struct MeshRecipe {
    std::vector<MeshPart> parts;  // [Limit: 1..256]
};

// The recipe of a JSON array of parts. Throws ContentError naming `file` and the
// field under `path` ("weapons[3].Mesh[2].Size: ...") for anything it cannot use:
// an unknown shape, tone or key, a size that is not positive.
MeshRecipe ParseMeshRecipe(const nlohmann::json& j, const std::string& file, const std::string& path);
// The recipe back as JSON that parses to an equal recipe.
nlohmann::json MeshRecipeToJson(const MeshRecipe& recipe);

// The recipe of the content mesh `name` (ContentLibrary::FindMesh) into `out`; false
// when there is none, or (logged as an error naming its file) when it does not parse.
bool FindContentMesh(const ContentLibrary& content, std::string_view name, MeshRecipe& out);

// Content names: "box", "tube", "wedge", "ball"; "paint", "metal", "dark".
std::span<const std::string_view> MeshShapeNames();
std::span<const std::string_view> MeshToneNames();

// The texture recipe meshes are drawn with (a material's "_BaseMap"): one band of
// grey per tone, so the material colour shows as is on paint and darker elsewhere.
inline constexpr const char* kToneTexture = "tones";
// How much of the material colour a tone keeps (paint 1).
float ToneShade(MeshTone tone);
// The texture coordinate u of the middle of the tone's band (v does not matter).
float ToneU(MeshTone tone);

}  // namespace engine
