// Which tiles a change of static geometry needs rebuilt, and the geometry to rebuild
// them from. Main thread: it reads the scene and the live mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/nav/NavMeshBuild.h"

class dtNavMesh;
struct dtMeshTile;

namespace engine {
class SceneObject;
namespace nav_detail {

struct RebuildPlan {
    std::vector<NavTileCoord> tiles;  // grid order, no repeats
    NavGeometry geometry;             // everything within NavTileReach of them
};

// Everything that changed lies inside `areas` (world boxes; empty ones are skipped).
// A tile is rebuilt when its square plus its border overlaps an area (what its build
// reads there may have changed), and when a roof link it holds, or would now hold, starts
// or ends in an area and is not the same link as before (a crate under a link's end
// lifts it). Everything else keeps its bytes.
RebuildPlan PlanRebuild(const dtNavMesh& mesh, const NavTileGrid& grid, const NavBuildSettings& settings,
                        const std::vector<NavBounds>& areas, const std::vector<SceneObject*>& roots);

// The geometry to rebuild `tiles` from: everything within NavTileReach of them.
NavGeometry CollectForTiles(const NavTileGrid& grid, const NavBuildSettings& settings,
                            const std::vector<NavTileCoord>& tiles, const std::vector<SceneObject*>& roots);

// Hashes of what a tile was built with. `content`: its header, polygons (vertices,
// neighbours inside the tile, area), detail mesh, search tree and roof links; not the
// links Detour makes between polygons at runtime, which change whenever a neighbour
// does. `flags`: its polygons' flags, which a change anywhere may give new islands.
struct TileHashes {
    std::uint64_t content = 0, flags = 0;
};
TileHashes HashTile(const dtMeshTile& tile);

}  // namespace nav_detail
}  // namespace engine
