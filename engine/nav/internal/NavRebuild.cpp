#include "engine/nav/internal/NavRebuild.h"

#include <DetourNavMesh.h>

#include <algorithm>
#include <array>

namespace engine::nav_detail {

namespace {

NavBounds Grown(NavBounds b, float by) {
    b.min -= Vec3(by, 0, by);
    b.max += Vec3(by, 0, by);
    return b;
}

// A link by its ends' exact coordinates: a rebuild gives an unchanged link the same
// floats as the build before it, so equality is exact.
using LinkKey = std::array<float, 6>;
LinkKey KeyOf(const float* start, const float* end) {
    return {start[0], start[1], start[2], end[0], end[1], end[2]};
}

bool InAnArea(const std::vector<NavBounds>& areas, const float* p) {
    NavBounds point;
    point.Encapsulate(Vec3(p[0], p[1], p[2]));
    for (const NavBounds& a : areas)
        if (a.OverlapsSideways(point, 0.01f)) return true;
    return false;
}

void AddUnique(std::vector<NavTileCoord>& to, const std::vector<NavTileCoord>& from) {
    to.insert(to.end(), from.begin(), from.end());
    std::sort(to.begin(), to.end());
    to.erase(std::unique(to.begin(), to.end()), to.end());
}

}  // namespace

NavGeometry CollectForTiles(const NavTileGrid& grid, const NavBuildSettings& s, const std::vector<NavTileCoord>& tiles,
                            const std::vector<SceneObject*>& roots) {
    std::vector<NavBounds> near;
    for (const NavTileCoord& t : tiles) near.push_back(Grown(grid.TileBounds(t), NavTileReach(s)));
    return CollectNavGeometryNear(roots, near);
}

RebuildPlan PlanRebuild(const dtNavMesh& mesh, const NavTileGrid& grid, const NavBuildSettings& s,
                        const std::vector<NavBounds>& allAreas, const std::vector<SceneObject*>& roots) {
    RebuildPlan plan;
    std::vector<NavBounds> areas;
    for (const NavBounds& a : allAreas)
        if (!a.Empty()) areas.push_back(a);
    const float reach = NavTileReach(s);
    // A cell more than the border: the rasterizer's rounding at the border's edge.
    const float border = NavTileBorder(s) + s.cellSize;

    // Tiles that may have to be rebuilt (a link starting in one can end in an area),
    // and the geometry around them, one box per area.
    std::vector<NavTileCoord> candidates;
    std::vector<NavBounds> near;
    for (const NavBounds& a : areas) {
        const std::vector<NavTileCoord> tiles = grid.TilesOverlapping(a, reach);
        if (tiles.empty()) continue;
        NavBounds around;
        for (const NavTileCoord& t : tiles) around.Encapsulate(grid.TileBounds(t));
        near.push_back(Grown(around, reach));
        AddUnique(candidates, tiles);
        AddUnique(plan.tiles, grid.TilesOverlapping(a, border));
    }
    if (candidates.empty()) return plan;
    plan.geometry = CollectNavGeometryNear(roots, near);
    if (!s.roofLinks) return plan;

    // Links that start or end in an area, as the mesh holds them and as the geometry
    // gives them now. One found on one side only changed: the tile holding its start
    // is rebuilt (Detour keeps a link in the tile its start lies in).
    std::vector<std::pair<LinkKey, NavTileCoord>> before;
    for (const NavTileCoord& t : candidates) {
        const dtMeshTile* tile = mesh.getTileAt(t.x, t.z, 0);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->offMeshConCount; ++i) {
            const float* p = tile->offMeshCons[i].pos;
            if (InAnArea(areas, p) || InAnArea(areas, p + 3)) before.push_back({KeyOf(p, p + 3), t});
        }
    }
    std::vector<LinkKey> after;
    for (const NavLinkEnds& l : NavRoofLinks(plan.geometry, s, grid))
        if (InAnArea(areas, &l.start.x) || InAnArea(areas, &l.end.x)) after.push_back(KeyOf(&l.start.x, &l.end.x));
    std::sort(after.begin(), after.end());
    std::vector<LinkKey> kept;
    std::vector<NavTileCoord> linkTiles;
    for (const auto& [key, tile] : before) {
        if (std::binary_search(after.begin(), after.end(), key)) kept.push_back(key);
        else linkTiles.push_back(tile);
    }
    std::sort(kept.begin(), kept.end());
    for (const LinkKey& key : after) {
        if (std::binary_search(kept.begin(), kept.end(), key)) continue;
        // Which tile Detour files it in is decided by rounding at a tile's edge: both
        // sides of an edge it lies on are rebuilt.
        NavBounds start;
        start.Encapsulate(Vec3(key[0], key[1], key[2]));
        for (const NavTileCoord& t : grid.TilesOverlapping(start, 0.01f))
            if (std::binary_search(candidates.begin(), candidates.end(), t)) linkTiles.push_back(t);
    }
    AddUnique(plan.tiles, linkTiles);
    return plan;
}

TileHashes HashTile(const dtMeshTile& tile) {
    std::uint64_t h = 1469598103934665603ull, flags = h;
    auto hash = [](std::uint64_t& into, const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) into = (into ^ p[i]) * 1099511628211ull;
    };
    auto mix = [&](const void* data, std::size_t size) { hash(h, data, size); };
    const dtMeshHeader& head = *tile.header;
    mix(&head, sizeof head);  // plain numbers, no padding
    for (int i = 0; i < head.polyCount; ++i) {
        const dtPoly& p = tile.polys[i];  // firstLink is runtime
        mix(p.verts, sizeof p.verts), mix(p.neis, sizeof p.neis), hash(flags, &p.flags, sizeof p.flags);
        mix(&p.vertCount, sizeof p.vertCount), mix(&p.areaAndtype, sizeof p.areaAndtype);
    }
    mix(tile.verts, sizeof(float) * 3 * head.vertCount);
    for (int i = 0; i < head.detailMeshCount; ++i) {
        const dtPolyDetail& d = tile.detailMeshes[i];
        mix(&d.vertBase, sizeof d.vertBase), mix(&d.triBase, sizeof d.triBase);
        mix(&d.vertCount, sizeof d.vertCount), mix(&d.triCount, sizeof d.triCount);
    }
    mix(tile.detailVerts, sizeof(float) * 3 * head.detailVertCount);
    mix(tile.detailTris, 4 * head.detailTriCount);
    for (int i = 0; i < head.bvNodeCount; ++i) {
        const dtBVNode& n = tile.bvTree[i];
        mix(n.bmin, sizeof n.bmin), mix(n.bmax, sizeof n.bmax), mix(&n.i, sizeof n.i);
    }
    for (int i = 0; i < head.offMeshConCount; ++i) {
        const dtOffMeshConnection& c = tile.offMeshCons[i];
        mix(c.pos, sizeof c.pos), mix(&c.rad, sizeof c.rad), mix(&c.poly, sizeof c.poly);
        mix(&c.flags, sizeof c.flags), mix(&c.side, sizeof c.side), mix(&c.userId, sizeof c.userId);
    }
    return {h, flags};
}

}  // namespace engine::nav_detail
