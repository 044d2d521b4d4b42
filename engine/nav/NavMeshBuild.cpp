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

// The highest walkable top over (x, z) that lies no higher than `limit`; the bottom of
// the world when there is none. A building's parts (a roof slab on its body, a body on
// the pillars of an arcade) put its roof and the ground beside it elsewhere than its
// main box's faces.
float SurfaceBelow(const NavGeometry& g, float x, float z, float limit) {
    float best = g.boundsMin.y;
    for (const NavBox& box : g.boxes) {
        if (box.area != NavArea::Walkable || !box.upright) continue;
        const float top = box.corners[4].y;
        if (top > limit || top <= best || !OverTop(box, x, z)) continue;
        best = top;
    }
    return best;
}

// Links from the middle of every roof edge (every `spacing` metres along it) down to
// the surface just outside, and back up. Each end sits on the walkable surface found
// there (the roof slab over the edge, the pavement under an arcade's body). A link
// whose end finds no mesh (another building stands there) simply stays unconnected.
OffMeshLinks RoofLinks(const NavGeometry& g, const NavBuildSettings& s) {
    OffMeshLinks links;
    if (!s.roofLinks) return links;
    const float inset = s.agentRadius * 2 + 0.4f;
    const float outset = s.agentRadius * 2 + 0.6f;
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
                start.y = SurfaceBelow(g, start.x, start.z, top + s.agentMaxClimb);
                end.y = SurfaceBelow(g, end.x, end.z, bottom + s.agentMaxClimb);
                if (start.y - end.y <= s.agentMaxClimb) continue;  // walked off anyway
                // Off the edge of the world (the ground's own rim): nothing to land on.
                if (end.x < g.boundsMin.x || end.x > g.boundsMax.x || end.z < g.boundsMin.z || end.z > g.boundsMax.z)
                    continue;
                links.verts.insert(links.verts.end(), {start.x, start.y, start.z, end.x, end.y, end.z});
                links.radii.push_back(s.agentRadius * 2);
                links.dirs.push_back(DT_OFFMESH_CON_BIDIR);
                links.areas.push_back(RC_WALKABLE_AREA);
                links.flags.push_back(kNavFlagWalk);
                links.ids.push_back(static_cast<unsigned int>(links.ids.size()));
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

// One tile's Detour data, or empty when nothing walkable falls in it.
std::vector<unsigned char> BuildTile(const NavGeometry& g, const NavBuildSettings& s, const OffMeshLinks& links,
                                     int tx, int tz, const float* worldMin, const float* worldMax, rcContext& ctx,
                                     std::vector<unsigned char>& triAreas) {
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
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;

    const float tileWorld = cfg.tileSize * cfg.cs;
    cfg.bmin[0] = worldMin[0] + tx * tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmin[1] = worldMin[1];
    cfg.bmin[2] = worldMin[2] + tz * tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = worldMin[0] + (tx + 1) * tileWorld + cfg.borderSize * cfg.cs;
    cfg.bmax[1] = worldMax[1];
    cfg.bmax[2] = worldMin[2] + (tz + 1) * tileWorld + cfg.borderSize * cfg.cs;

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

}  // namespace

NavMeshData BuildNavMesh(const NavGeometry& g, const NavBuildSettings& s, const std::function<bool()>& stop,
                         const std::function<void(float)>& progress) {
    NavMeshData out;
    if (g.Empty()) return out;
    const float worldMin[3] = {g.boundsMin.x, g.boundsMin.y - 1, g.boundsMin.z};
    const float worldMax[3] = {g.boundsMax.x, g.boundsMax.y + s.agentHeight, g.boundsMax.z};
    const float tileWorld = s.tileSize * s.cellSize;
    const int tilesX = std::max(1, static_cast<int>(std::ceil((worldMax[0] - worldMin[0]) / tileWorld)));
    const int tilesZ = std::max(1, static_cast<int>(std::ceil((worldMax[2] - worldMin[2]) / tileWorld)));

    const OffMeshLinks links = RoofLinks(g, s);
    out.linkCount = links.Count();
    std::copy(worldMin, worldMin + 3, out.origin);
    out.tileWidth = tileWorld;
    out.maxTiles = tilesX * tilesZ;
    // 32-bit polygon refs: tile and polygon bits share 22 (the rest is the salt).
    int tileBits = 0;
    while ((1 << tileBits) < out.maxTiles) ++tileBits;
    out.maxPolys = 1 << std::clamp(22 - tileBits, 6, 14);

    rcContext ctx(false);
    std::vector<unsigned char> triAreas;
    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            if (stop && stop()) return {};
            std::vector<unsigned char> data = BuildTile(g, s, links, tx, tz, worldMin, worldMax, ctx, triAreas);
            if (!data.empty()) out.tiles.push_back({tx, tz, std::move(data)});
            if (progress) progress(static_cast<float>(tz * tilesX + tx + 1) / (tilesX * tilesZ));
        }
    }
    nav_detail::ClassifyIslands(out);
    return out;
}

}  // namespace engine
