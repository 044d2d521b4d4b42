/*
 * Splits a navigation mesh into connected islands and marks those outside the largest with the
 * roof flag. PolyIndex gives each polygon a dense number, Flood follows the mesh's links to give
 * each number an island, and Largest picks the ground by area. ClassifyIslands writes the outcome
 * into the polygon flags, on a live mesh or through a temporary one laid over built tiles;
 * ReportIslands compares a flood without off-mesh links to one with them.
 */
#include "engine/nav/internal/NavIslands.h"

#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/nav/NavMeshBuild.h"

namespace engine::nav_detail {

namespace {

// Polygons in a fixed order (tiles in grid order, then polygon index), so results
// never depend on where memory happens to be or which slot a rebuilt tile went to.
struct PolyIndex {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<dtPolyRef> refs;
    std::vector<std::size_t> tileStart;  // per tile slot: index of its polygon 0, or kNone
    const dtNavMesh& mesh;
    explicit PolyIndex(const dtNavMesh& m) : tileStart(m.getMaxTiles(), kNone), mesh(m) {
        std::vector<std::pair<std::pair<int, int>, int>> order;  // (z, x), slot
        for (int t = 0; t < mesh.getMaxTiles(); ++t) {
            const dtMeshTile* tile = mesh.getTile(t);
            if (tile && tile->header) order.push_back({{tile->header->y, tile->header->x}, t});
        }
        std::sort(order.begin(), order.end());
        for (const auto& [at, t] : order) {
            const dtMeshTile* tile = mesh.getTile(t);
            const dtPolyRef base = mesh.getPolyRefBase(tile);
            // A tile's polygons sit side by side in refs, so one start per slot is enough: with
            // tiles of 3 and 5 polygons the starts are 0 and 3, and polygon 2 of the second tile
            // has index 5.
            tileStart[t] = refs.size();
            for (int i = 0; i < tile->header->polyCount; ++i) refs.push_back(base | static_cast<dtPolyRef>(i));
        }
    }
    std::size_t IndexOf(dtPolyRef ref) const {
        // The check comes first because a zero or stale reference could decode to a slot that is
        // empty or now holds another tile.
        if (!mesh.isValidPolyRef(ref)) return kNone;
        const std::size_t start = tileStart[mesh.decodePolyIdTile(ref)];
        return start == kNone ? kNone : start + mesh.decodePolyIdPoly(ref);
    }
};

// Sums a fan of triangles from vertex 0, seen from above: y is ignored, so a slope counts by its
// footprint. The corners (0,0), (2,0), (2,2), (0,2) give 2 + 2 = 4; fewer than three vertices give
// 0.
float PolyArea(const dtMeshTile& tile, const dtPoly& poly) {
    float area = 0;
    const float* a = &tile.verts[poly.verts[0] * 3];
    for (int i = 2; i < poly.vertCount; ++i) {
        const float* b = &tile.verts[poly.verts[i - 1] * 3];
        const float* c = &tile.verts[poly.verts[i] * 3];
        area += std::fabs((b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2])) * 0.5f;
    }
    return area;
}

// Island number per polygon (off-mesh links get -1 and are crossed only withLinks).
std::vector<int> Flood(const dtNavMesh& mesh, const PolyIndex& polys, bool withLinks, std::vector<float>* areas) {
    std::vector<int> island(polys.refs.size(), -2);
    std::vector<std::size_t> stack;
    int next = 0;
    for (std::size_t seed = 0; seed < polys.refs.size(); ++seed) {
        const dtMeshTile* tile;
        const dtPoly* poly;
        mesh.getTileAndPolyByRefUnsafe(polys.refs[seed], &tile, &poly);
        if (island[seed] != -2) continue;
        if (!withLinks && poly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
            island[seed] = -1;
            continue;
        }
        const int id = next++;
        if (areas) areas->push_back(0);
        // Numbered when pushed, not when popped, so a polygon reached from several neighbours goes
        // on the stack once and its area is added once.
        island[seed] = id;
        stack.push_back(seed);
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            mesh.getTileAndPolyByRefUnsafe(polys.refs[at], &tile, &poly);
            if (areas && poly->getType() != DT_POLYTYPE_OFFMESH_CONNECTION) (*areas)[id] += PolyArea(*tile, *poly);
            for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
                const dtPolyRef to = tile->links[l].ref;
                const std::size_t next = polys.IndexOf(to);
                if (next == PolyIndex::kNone || island[next] != -2) continue;
                const dtMeshTile* toTile;
                const dtPoly* toPoly;
                mesh.getTileAndPolyByRefUnsafe(to, &toTile, &toPoly);
                // Stays at -2 here; the outer loop gives it -1 when its turn as a seed comes.
                if (!withLinks && toPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
                island[next] = id;
                stack.push_back(next);
            }
        }
    }
    return island;
}

int Largest(const std::vector<float>& areas) {
    int best = -1;
    // An empty list leaves -1. The strict comparison gives a tie to the lowest island number,
    // which the fixed polygon order makes repeatable.
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (best < 0 || areas[i] > areas[best]) best = static_cast<int>(i);
    return best;
}

}  // namespace

void ClassifyIslands(dtNavMesh& mesh) {
    const PolyIndex polys(mesh);
    std::vector<float> areas;
    const std::vector<int> island = Flood(mesh, polys, false, &areas);
    const int ground = Largest(areas);
    for (std::size_t i = 0; i < polys.refs.size(); ++i) {
        unsigned short flags = 0;
        mesh.getPolyFlags(polys.refs[i], &flags);
        // Off-mesh links carry -1, so they lose the flag just as the ground does.
        const bool roof = island[i] >= 0 && island[i] != ground;
        const unsigned short classified = roof ? (flags | kNavFlagRoof) : (flags & ~kNavFlagRoof);
        if (classified != flags) mesh.setPolyFlags(polys.refs[i], classified);
    }
}

void ClassifyIslands(NavMeshData& data) {
    if (data.tiles.empty()) return;
    // A throwaway mesh: adding the tiles to it joins neighbours along their edges, so an island
    // can span tiles. If init fails, the flags stay as they were.
    dtNavMesh mesh;
    dtNavMeshParams params{};
    std::copy(data.grid.min, data.grid.min + 3, params.orig);
    params.tileWidth = params.tileHeight = data.grid.tileWidth;
    params.maxTiles = data.grid.MaxTiles();
    params.maxPolys = data.grid.maxPolys;
    if (dtStatusFailed(mesh.init(&params))) return;
    // The mesh borrows the tiles' bytes (no DT_TILE_FREE_DATA): flags set through it
    // land in them.
    for (auto& t : data.tiles) mesh.addTile(t.data.data(), static_cast<int>(t.data.size()), 0, 0, nullptr);
    ClassifyIslands(mesh);
}

IslandReport ReportIslands(const dtNavMesh& mesh) {
    IslandReport r;
    const PolyIndex polys(mesh);
    std::vector<float> areas;
    const std::vector<int> bare = Flood(mesh, polys, false, &areas);
    const int ground = Largest(areas);
    const std::vector<int> linked = Flood(mesh, polys, true, nullptr);
    // The ground polygons share one linked island, so it doesn't matter which of them sets this.
    // With 10 ground polygons, 3 on a roof joined by a two-way link and 2 on a roof without one,
    // the report is 15 polygons, 10 ground, 2 unreachable.
    int groundLinked = -1;
    for (std::size_t i = 0; i < polys.refs.size(); ++i)
        if (bare[i] == ground) groundLinked = linked[i];
    for (std::size_t i = 0; i < polys.refs.size(); ++i) {
        if (bare[i] < 0) continue;
        ++r.polygons;
        if (bare[i] == ground) ++r.groundPolygons;
        if (linked[i] != groundLinked) ++r.unreachable;
    }
    return r;
}

}  // namespace engine::nav_detail
