// Builds a tiled Detour mesh from static geometry with Recast. Pure: no World, no
// service, so it runs on the loading thread; the same geometry and settings give the
// same bytes, and a tile rebuilt alone from the same geometry gives the bytes the whole
// build gave it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavSettings.h"

namespace engine {

// Polygon flags in the built tiles.
inline constexpr std::uint16_t kNavFlagWalk = 1;
// Not on the main ground: a roof or another island reached only by links.
inline constexpr std::uint16_t kNavFlagRoof = 2;

struct NavTileCoord {
    int x = 0, z = 0;
    friend bool operator==(const NavTileCoord&, const NavTileCoord&) = default;
    // Grid order: rows of z, x along each; the order a whole build makes them in.
    friend bool operator<(const NavTileCoord& a, const NavTileCoord& b) {
        return a.z != b.z ? a.z < b.z : a.x < b.x;
    }
};

// Where the tiles lie. A whole build fits it to its geometry's bounds; a rebuild of
// some tiles keeps it, so geometry beyond it (outside the ground plan, or above the
// top) is cut off until the next whole build.
struct NavTileGrid {
    float min[3] = {0, 0, 0};  // corner of tile (0, 0) and the bottom of every tile: the mesh's origin
    float max[3] = {0, 0, 0};  // the far corner; its y is the top of every tile
    float tileWidth = 0;       // metres along x and z
    int tilesX = 0, tilesZ = 0;
    int maxPolys = 0;  // per tile: the tile index and the polygon share 22 bits of a reference

    int MaxTiles() const { return tilesX * tilesZ; }
    bool Contains(const NavTileCoord& t) const { return t.x >= 0 && t.z >= 0 && t.x < tilesX && t.z < tilesZ; }
    // The tile's own square (y: the grid's full height).
    NavBounds TileBounds(const NavTileCoord& t) const;
    // Every tile whose square overlaps `area` grown by `margin` metres sideways, in
    // grid order; none for an empty area or one beside the grid.
    std::vector<NavTileCoord> TilesOverlapping(const NavBounds& area, float margin) const;
};

struct NavMeshData {
    struct Tile {
        int x = 0, z = 0;
        std::vector<unsigned char> data;  // Detour tile data, flags already classified
    };
    NavTileGrid grid;
    std::vector<Tile> tiles;  // in grid order; a tile with nothing walkable is left out
    int linkCount = 0;        // off-mesh links asked for (each both ways)

    bool Empty() const { return tiles.empty(); }
};

// `stop` is asked between tiles (true: give up, the result is empty); `progress`
// gets 0..1. Either may be empty.
NavMeshData BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                         const std::function<bool()>& stop = {},
                         const std::function<void(float)>& progress = {});

// ---- rebuilding some tiles (NavigationService::RebuildArea) ----

// How far (metres, sideways) beyond its own square a tile's build reads geometry: its
// border of cells that keep walls and erosion continuous across tile edges, and the
// length of a roof link that starts in it. Geometry for a tile must hold everything
// within this of its square.
float NavTileReach(const NavBuildSettings& settings);
// How far a change's effect on the mesh's own polygons reaches: a tile whose square
// plus its border overlaps the change must be rebuilt.
float NavTileBorder(const NavBuildSettings& settings);

// The ends of the roof links `geometry` gives on `grid`, start (on the roof) then end,
// in the order they are made.
struct NavLinkEnds {
    Vec3 start{0}, end{0};
};
std::vector<NavLinkEnds> NavRoofLinks(const NavGeometry& geometry, const NavBuildSettings& settings,
                                      const NavTileGrid& grid);

// The listed tiles of `grid`, built from `geometry` (which must hold everything within
// NavTileReach of them), in the order asked; a tile with nothing walkable has empty
// data. Flags are not classified into islands: that needs the whole mesh.
std::vector<NavMeshData::Tile> BuildNavTiles(const NavGeometry& geometry, const NavBuildSettings& settings,
                                             const NavTileGrid& grid, const std::vector<NavTileCoord>& tiles);

}  // namespace engine
