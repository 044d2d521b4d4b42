#include "engine/nav/NavMeshBuild.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/nav/internal/NavIslands.h"

namespace engine {

std::uint64_t NavBuildSettings::Hash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const auto& v) {
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    };
    mix(cellSize), mix(cellHeight), mix(agentHeight), mix(agentRadius), mix(agentMaxClimb);
    mix(agentMaxSlope), mix(tileSize), mix(maxEdgeLength), mix(maxSimplificationError);
    mix(minRegionSize), mix(mergeRegionSize), mix(detailSampleDistance), mix(detailSampleMaxError);
    mix(roofLinks), mix(roofLinkSpacing);
    return h;
}

namespace {

struct OffMeshLinks {
    std::vector<float> verts;  // start xyz, end xyz per link
    std::vector<float> radii;
    std::vector<unsigned char> dirs, areas;
    std::vector<unsigned short> flags;
    std::vector<unsigned int> ids;
    int Count() const { return static_cast<int>(radii.size()); }
};

// True when (x, z) lies inside the top face of an upright box (a convex quad).
bool OverTop(const NavBox& box, float x, float z) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec3& a = box.corners[4 + i];
        const Vec3& b = box.corners[4 + (i + 1) % 4];
        const float cross = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
        const int side = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (side == 0) continue;
        if (sign == 0) sign = side;
        if (side != sign) return false;
    }
    return true;
}

// The highest walkable top over (x, z) that lies no higher than `limit`; `floor` (the
// bottom of the world) when there is none. A building's parts (a roof slab on its body,
// a body on the pillars of an arcade) put its roof and the ground beside it elsewhere
// than its main box's faces.
float SurfaceBelow(const NavGeometry& g, float x, float z, float limit, float floor) {
    float best = floor;
    for (const NavBox& box : g.boxes) {
        if (box.area != NavArea::Walkable || !box.upright) continue;
        const float top = box.corners[4].y;
        if (top > limit || top <= best || !OverTop(box, x, z)) continue;
        best = top;
    }
    return best;
}

// How far inside a roof edge a link starts and how far outside it ends.
float LinkInset(const NavBuildSettings& s) { return s.agentRadius * 2 + 0.4f; }
float LinkOutset(const NavBuildSettings& s) { return s.agentRadius * 2 + 0.6f; }

// Links from the middle of every roof edge (every `spacing` metres along it) down to
// the surface just outside, and back up. Each end sits on the walkable surface found
// there (the roof slab over the edge, the pavement under an arcade's body). A link
// whose end finds no mesh (another building stands there) simply stays unconnected.
// Everything a link depends on lies at its ends (the boxes over them, its own roof's
// box) and the grid, so geometry cut to the surroundings of a tile gives that tile's
// links as the whole geometry does.
OffMeshLinks RoofLinks(const NavGeometry& g, const NavBuildSettings& s, const NavTileGrid& grid) {
    OffMeshLinks links;
    if (!s.roofLinks) return links;
    const float inset = LinkInset(s);
    const float outset = LinkOutset(s);
    const float floor = grid.min[1];
    for (const NavBox& box : g.boxes) {
        if (box.area != NavArea::Walkable || !box.upright) continue;
        const float top = box.corners[4].y, bottom = box.corners[0].y;
        if (top - bottom <= s.agentMaxClimb) continue;  // a step, walked onto anyway
        Vec3 topMid(0);
        for (int i = 4; i < 8; ++i) topMid += box.corners[i] * 0.25f;
        for (int e = 0; e < 4; ++e) {
            const Vec3 a = box.corners[4 + e], b = box.corners[4 + (e + 1) % 4];
            const float length = glm::length(Vec3(b.x - a.x, 0, b.z - a.z));
            if (length < inset * 2) continue;
            const int count = std::max(1, static_cast<int>(length / std::max(s.roofLinkSpacing, 1.f)));
            for (int k = 0; k < count; ++k) {
                const Vec3 onEdge = a + (b - a) * ((k + 0.5f) / count);
                Vec3 in = topMid - onEdge;
                in.y = 0;
                // The edge's inward normal: towards the middle, across the edge.
                Vec3 along = glm::normalize(Vec3(b.x - a.x, 0, b.z - a.z));
                Vec3 normal(-along.z, 0, along.x);
                if (glm::dot(normal, in) < 0) normal = -normal;
                Vec3 start = onEdge + normal * inset;
                Vec3 end = Vec3(onEdge.x, bottom, onEdge.z) - normal * outset;
                // The roof is the highest surface over the start (a slab may lie on the box);
                // the ground the highest one under the box's own bottom beside it.
                start.y = SurfaceBelow(g, start.x, start.z, top + s.agentMaxClimb, floor);
                end.y = SurfaceBelow(g, end.x, end.z, bottom + s.agentMaxClimb, floor);
                if (start.y - end.y <= s.agentMaxClimb) continue;  // walked off anyway
                // Off the edge of the world (the ground's own rim): nothing to land on.
                if (end.x < grid.min[0] || end.x > grid.max[0] || end.z < grid.min[2] || end.z > grid.max[2])
                    continue;
                links.verts.insert(links.verts.end(), {start.x, start.y, start.z, end.x, end.y, end.z});
                links.radii.push_back(s.agentRadius * 2);
                links.dirs.push_back(DT_OFFMESH_CON_BIDIR);
                links.areas.push_back(RC_WALKABLE_AREA);
                links.flags.push_back(kNavFlagWalk);
                // No id: nothing looks links up, and a running number would differ
                // between a whole build and a rebuild of some tiles.
                links.ids.push_back(0);
            }
        }
    }
    return links;
}

struct RecastFrees {
    rcHeightfield* hf = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastFrees() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

int BorderCells(const NavBuildSettings& s) { return static_cast<int>(std::ceil(s.agentRadius / s.cellSize)) + 3; }

// One tile's Detour data, or empty when nothing walkable falls in it.
std::vector<unsigned char> BuildTile(const NavGeometry& g, const NavBuildSettings& s, const OffMeshLinks& links,
                                     const NavTileCoord& tile, const NavTileGrid& grid, rcContext& ctx,
                                     std::vector<unsigned char>& triAreas) {
    const int tx = tile.x, tz = tile.z;
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    cfg.minRegionArea = s.minRegionSize * s.minRegionSize;
    cfg.mergeRegionArea = s.mergeRegionSize * s.mergeRegionSize;
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = s.tileSize;
    cfg.borderSize = BorderCells(s);
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;

    const float tileWorld = grid.tileWidth;
    cfg.bmin[0] = grid.min[0] + tx * tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmin[1] = grid.min[1];
    cfg.bmin[2] = grid.min[2] + tz * tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = grid.min[0] + (tx + 1) * tileWorld + cfg.borderSize * cfg.cs;
    cfg.bmax[1] = grid.max[1];
    cfg.bmax[2] = grid.min[2] + (tz + 1) * tileWorld + cfg.borderSize * cfg.cs;

    RecastFrees r;
    r.hf = rcAllocHeightfield();
    if (!r.hf || !rcCreateHeightfield(&ctx, *r.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return {};

    // The triangles overlapping the tile, walkable ones marked by slope and obstacles
    // as solid but never walkable.
    std::vector<int> tris;
    for (std::size_t t = 0; t < g.TriangleCount(); ++t) {
        const int* idx = &g.triangles[t * 3];
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.vertices[idx[k] * 3];
            lo[0] = std::min(lo[0], v[0]), hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]), hi[1] = std::max(hi[1], v[2]);
        }
        if (hi[0] < cfg.bmin[0] || lo[0] > cfg.bmax[0] || hi[1] < cfg.bmin[2] || lo[1] > cfg.bmax[2]) continue;
        tris.insert(tris.end(), idx, idx + 3);
    }
    if (tris.empty()) return {};
    const int nt = static_cast<int>(tris.size() / 3);
    triAreas.assign(nt, 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), static_cast<int>(g.vertices.size() / 3),
                            tris.data(), nt, triAreas.data());
    {
        int k = 0;
        for (std::size_t t = 0; t < g.TriangleCount(); ++t) {
            const int* idx = &g.triangles[t * 3];
            if (k < nt && tris[k * 3] == idx[0] && tris[k * 3 + 1] == idx[1] && tris[k * 3 + 2] == idx[2]) {
                if (g.areas[t] != static_cast<std::uint8_t>(NavArea::Walkable)) triAreas[k] = RC_NULL_AREA;
                ++k;
            }
        }
    }
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), static_cast<int>(g.vertices.size() / 3), tris.data(),
                              triAreas.data(), nt, *r.hf, cfg.walkableClimb))
        return {};
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *r.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *r.hf);

    r.chf = rcAllocCompactHeightfield();
    if (!r.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.hf, *r.chf)) return {};
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *r.chf)) return {};
    // A box is hollow to the rasterizer: the ground inside it (and a lower roof under
    // it) would be an island of its own. Its top stays.
    for (const NavBox& box : g.boxes) {
        float ring[12];
        float lo = box.corners[0].y, hi = box.corners[4].y;
        for (int k = 0; k < 4; ++k) {
            ring[k * 3] = box.corners[k].x, ring[k * 3 + 1] = box.corners[k].y, ring[k * 3 + 2] = box.corners[k].z;
            lo = std::min(lo, box.corners[k].y), hi = std::min(hi, box.corners[4 + k].y);
        }
        rcMarkConvexPolyArea(&ctx, ring, 4, lo - s.agentMaxClimb, hi - cfg.ch * 2, RC_NULL_AREA, *r.chf);
    }
    if (!rcBuildDistanceField(&ctx, *r.chf)) return {};
    if (!rcBuildRegions(&ctx, *r.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return {};
    r.cset = rcAllocContourSet();
    if (!r.cset || !rcBuildContours(&ctx, *r.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.cset)) return {};
    if (r.cset->nconts == 0) return {};
    r.pmesh = rcAllocPolyMesh();
    if (!r.pmesh || !rcBuildPolyMesh(&ctx, *r.cset, cfg.maxVertsPerPoly, *r.pmesh)) return {};
    r.dmesh = rcAllocPolyMeshDetail();
    if (!r.dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *r.pmesh, *r.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *r.dmesh))
        return {};
    if (r.pmesh->npolys == 0) return {};
    for (int i = 0; i < r.pmesh->npolys; ++i) {
        r.pmesh->flags[i] = r.pmesh->areas[i] == RC_WALKABLE_AREA ? kNavFlagWalk : 0;
    }

    dtNavMeshCreateParams p{};
    p.verts = r.pmesh->verts;
    p.vertCount = r.pmesh->nverts;
    p.polys = r.pmesh->polys;
    p.polyAreas = r.pmesh->areas;
    p.polyFlags = r.pmesh->flags;
    p.polyCount = r.pmesh->npolys;
    p.nvp = r.pmesh->nvp;
    p.detailMeshes = r.dmesh->meshes;
    p.detailVerts = r.dmesh->verts;
    p.detailVertsCount = r.dmesh->nverts;
    p.detailTris = r.dmesh->tris;
    p.detailTriCount = r.dmesh->ntris;
    if (links.Count() > 0) {
        p.offMeshConVerts = links.verts.data();
        p.offMeshConRad = links.radii.data();
        p.offMeshConDir = links.dirs.data();
        p.offMeshConAreas = links.areas.data();
        p.offMeshConFlags = links.flags.data();
        p.offMeshConUserID = links.ids.data();
        p.offMeshConCount = links.Count();
    }
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    rcVcopy(p.bmin, r.pmesh->bmin);
    rcVcopy(p.bmax, r.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return {};
    std::vector<unsigned char> out(data, data + size);
    dtFree(data);
    return out;
}

// The grid a whole build lays over its geometry.
NavTileGrid GridFor(const NavGeometry& g, const NavBuildSettings& s) {
    NavTileGrid grid;
    const float worldMin[3] = {g.boundsMin.x, g.boundsMin.y - 1, g.boundsMin.z};
    const float worldMax[3] = {g.boundsMax.x, g.boundsMax.y + s.agentHeight, g.boundsMax.z};
    std::copy(worldMin, worldMin + 3, grid.min);
    std::copy(worldMax, worldMax + 3, grid.max);
    grid.tileWidth = s.tileSize * s.cellSize;
    grid.tilesX = std::max(1, static_cast<int>(std::ceil((worldMax[0] - worldMin[0]) / grid.tileWidth)));
    grid.tilesZ = std::max(1, static_cast<int>(std::ceil((worldMax[2] - worldMin[2]) / grid.tileWidth)));
    // 32-bit polygon refs: tile and polygon bits share 22 (the rest is the salt).
    int tileBits = 0;
    while ((1 << tileBits) < grid.MaxTiles()) ++tileBits;
    grid.maxPolys = 1 << std::clamp(22 - tileBits, 6, 14);
    return grid;
}

}  // namespace

NavBounds NavTileGrid::TileBounds(const NavTileCoord& t) const {
    NavBounds b;
    b.Encapsulate(Vec3(min[0] + t.x * tileWidth, min[1], min[2] + t.z * tileWidth));
    b.Encapsulate(Vec3(min[0] + (t.x + 1) * tileWidth, max[1], min[2] + (t.z + 1) * tileWidth));
    return b;
}

std::vector<NavTileCoord> NavTileGrid::TilesOverlapping(const NavBounds& area, float margin) const {
    std::vector<NavTileCoord> out;
    if (area.Empty() || tileWidth <= 0) return out;
    // Beside the grid (or not a number): no tiles.
    const float endX = min[0] + tilesX * tileWidth, endZ = min[2] + tilesZ * tileWidth;
    if (!(area.max.x + margin >= min[0] && area.min.x - margin <= endX && area.max.z + margin >= min[2] &&
          area.min.z - margin <= endZ))
        return out;
    // Clamped as floats: a huge box must not overflow the conversion.
    const auto cell = [&](float v, int axis, int count) {
        const float f = std::floor((v - min[axis]) / tileWidth);
        return static_cast<int>(std::clamp(f, 0.f, static_cast<float>(count - 1)));
    };
    const int x0 = cell(area.min.x - margin, 0, tilesX), x1 = cell(area.max.x + margin, 0, tilesX);
    const int z0 = cell(area.min.z - margin, 2, tilesZ), z1 = cell(area.max.z + margin, 2, tilesZ);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) out.push_back({x, z});
    return out;
}

float NavTileBorder(const NavBuildSettings& s) { return BorderCells(s) * s.cellSize; }

float NavTileReach(const NavBuildSettings& s) {
    // Slack for rounding: more geometry than needed costs a little time, never a fault.
    return std::max(NavTileBorder(s), LinkInset(s) + LinkOutset(s)) + 0.5f;
}

std::vector<NavLinkEnds> NavRoofLinks(const NavGeometry& g, const NavBuildSettings& s, const NavTileGrid& grid) {
    const OffMeshLinks links = RoofLinks(g, s, grid);
    std::vector<NavLinkEnds> out(links.Count());
    for (int i = 0; i < links.Count(); ++i) {
        const float* v = &links.verts[i * 6];
        out[i] = {Vec3(v[0], v[1], v[2]), Vec3(v[3], v[4], v[5])};
    }
    return out;
}

std::vector<NavMeshData::Tile> BuildNavTiles(const NavGeometry& g, const NavBuildSettings& s,
                                             const NavTileGrid& grid, const std::vector<NavTileCoord>& tiles) {
    std::vector<NavMeshData::Tile> out;
    const OffMeshLinks links = g.Empty() ? OffMeshLinks{} : RoofLinks(g, s, grid);
    rcContext ctx(false);
    std::vector<unsigned char> triAreas;
    for (const NavTileCoord& t : tiles) {
        out.push_back({t.x, t.z, {}});
        if (!g.Empty() && grid.Contains(t)) out.back().data = BuildTile(g, s, links, t, grid, ctx, triAreas);
    }
    return out;
}

NavMeshData BuildNavMesh(const NavGeometry& g, const NavBuildSettings& s, const std::function<bool()>& stop,
                         const std::function<void(float)>& progress) {
    NavMeshData out;
    if (g.Empty()) return out;
    out.grid = GridFor(g, s);
    const NavTileGrid& grid = out.grid;
    const OffMeshLinks links = RoofLinks(g, s, grid);
    out.linkCount = links.Count();

    rcContext ctx(false);
    std::vector<unsigned char> triAreas;
    for (int tz = 0; tz < grid.tilesZ; ++tz) {
        for (int tx = 0; tx < grid.tilesX; ++tx) {
            if (stop && stop()) return {};
            std::vector<unsigned char> data = BuildTile(g, s, links, {tx, tz}, grid, ctx, triAreas);
            if (!data.empty()) out.tiles.push_back({tx, tz, std::move(data)});
            if (progress) progress(static_cast<float>(tz * grid.tilesX + tx + 1) / grid.MaxTiles());
        }
    }
    nav_detail::ClassifyIslands(out);
    return out;
}

}  // namespace engine
