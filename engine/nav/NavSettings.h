// What a navigation mesh is built with and how its service runs. Defaults suit the
// game's characters (0.4 m radius, 2 m tall) in a city of box buildings.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct NavBuildSettings {
    float cellSize = 0.3f;      // metres, horizontal voxel size [Limit: > 0]
    float cellHeight = 0.2f;    // metres, vertical voxel size [Limit: > 0]
    float agentHeight = 2.0f;   // metres of headroom a walkable surface needs
    float agentRadius = 0.4f;   // metres kept from walls
    float agentMaxClimb = 0.6f; // metres of step an agent walks up
    float agentMaxSlope = 45;   // degrees
    int tileSize = 96;          // cells per tile side: a change rebuilds tiles this big
    float maxEdgeLength = 12;   // metres
    float maxSimplificationError = 1.3f;
    int minRegionSize = 8;      // cells (side of a square): smaller islands go
    int mergeRegionSize = 20;
    float detailSampleDistance = 6;   // cells
    float detailSampleMaxError = 1;   // cells of height
    // Links between a box's roof and the ground beside it, both ways, like ladders:
    // one per this many metres of roof edge (at least one per edge).
    bool roofLinks = true;
    float roofLinkSpacing = 16;
    // A hash of every field: part of a cached mesh's key.
    std::uint64_t Hash() const;
};

struct NavSettings {
    NavBuildSettings build;
    // The disk cache of built meshes. Empty folder: the user's cache folder.
    bool useCache = true;
    std::string cacheFolder;
    // The crowd: agents at once, and the slowest step it takes (a long frame steps
    // no more than this, so agents never jump through walls).
    int maxAgents = 256;
    float maxCrowdStep = 0.1f;
    float maxAgentRadius = 1.0f;  // metres; agents wider than this are clamped
    // Tiles an Update rebuilds at most for the changes game code reports
    // (NavigationService::StaticGeometryChanged) [Limit: >= 1]. A tile of the default
    // size takes about 5 ms on a desktop core (bench/nav_bench BM_NavRebuild): one fits
    // in a frame beside everything else, four do not.
    int rebuildTilesPerUpdate = 1;
};

}  // namespace engine
