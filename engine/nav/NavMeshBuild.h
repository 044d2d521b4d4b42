// Builds a tiled Detour mesh from static geometry with Recast. Pure: no World, no
// service, so it runs on the loading thread; the same geometry and settings give the
// same bytes.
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

struct NavMeshData {
    struct Tile {
        int x = 0, z = 0;
        std::vector<unsigned char> data;  // Detour tile data, flags already classified
    };
    float origin[3] = {0, 0, 0};
    float tileWidth = 0;
    int maxTiles = 0;
    int maxPolys = 0;
    std::vector<Tile> tiles;
    int linkCount = 0;  // off-mesh links asked for (each both ways)

    bool Empty() const { return tiles.empty(); }
};

// `stop` is asked between tiles (true: give up, the result is empty); `progress`
// gets 0..1. Either may be empty.
NavMeshData BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                         const std::function<bool()>& stop = {},
                         const std::function<void(float)>& progress = {});

}  // namespace engine
