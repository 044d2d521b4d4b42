// The procedural meshes content can name, built on the CPU (no GL). Units are
// metres before the object's scale:
//   box       unit cube, centred
//   sphere    diameter 1, centred
//   capsule   1 tall, 1 across, centred on its y axis (caps squash with the scale)
//   cylinder  1 tall along y, diameter 1, centred, capped
//   plane     1 x 1 in x/z facing up
//   dome      a parachute canopy 3 m across, open below
//   zone      an open tube of radius 0.5 along z from -0.5 to 0.5, seen from both sides
//   coin      a standing disc facing z, floating just above its origin
//   helmet    a shell with a brim, its top at the origin
//   gun       a rifle shape along +z, muzzle at z = 0.45
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
struct MeshRecipe;
}

namespace engine::render_internal {

struct MeshVertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    // Triangles; each one's cross(b - a, c - a) points along its vertices' normals.
    std::vector<std::uint32_t> indices;
    bool doubleSided = false;  // drawn without culling; the back face lit as such
    bool unlit = false;        // its colour as is (glowing walls)
    float boundingRadius = 0;  // around the origin, metres before scale
};

// Round meshes come in three levels of detail: low for things a few tens of pixels
// across and for the shadow map, tiny (four-sided) for things about a pixel or a
// shadow texel thick, where the software rasteriser's vertex work counts and facets
// cannot show.
enum class MeshDetail { Full, Low, Tiny };

// False for a name that is not in the list above.
bool BuildPrimitiveMesh(std::string_view name, MeshData& out, MeshDetail detail = MeshDetail::Full);
// Whether the low and tiny levels of detail of this mesh differ from the full one.
bool HasLowDetail(std::string_view name);
std::span<const std::string_view> PrimitiveMeshNames();

// A mesh put together from a recipe's parts (engine/render/MeshRecipe.h), in recipe
// order; every vertex's texture u is its part's tone band. Round parts have fewer
// sides at the lower levels of detail.
void BuildRecipeMesh(const MeshRecipe& recipe, MeshData& out, MeshDetail detail = MeshDetail::Full);

}  // namespace engine::render_internal
