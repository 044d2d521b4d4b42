// Walkable islands of a built mesh: the main ground and what is reached only by links.
#pragma once

#include <cstddef>

class dtNavMesh;

namespace engine {
struct NavMeshData;
namespace nav_detail {

// Flags every polygon outside the largest island (by area, links not counted) with
// kNavFlagRoof, in the tiles' own bytes; the rest lose it.
void ClassifyIslands(NavMeshData& data);
// The same on a live mesh (after some of its tiles were replaced).
void ClassifyIslands(dtNavMesh& mesh);

struct IslandReport {
    std::size_t polygons = 0;     // ground polygons, links not counted
    std::size_t groundPolygons = 0;
    std::size_t unreachable = 0;  // polygons no walk (links included) joins to the ground
};
IslandReport ReportIslands(const dtNavMesh& mesh);

}  // namespace nav_detail
}  // namespace engine
