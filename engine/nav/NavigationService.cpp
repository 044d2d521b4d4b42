/*
 * Holds a world's live navigation mesh and answers path, ray and point queries on it. A whole mesh
 * comes from Build at once or from Prepare's job during a scene load; both collect geometry, go
 * through BuildOrLoad and end in Install. Later changes to static geometry wait as areas, become
 * tiles in RebuildWaiting and are replaced a few per Update, before the crowd steps; RebuildAreas
 * does its tiles in one call. The mesh, grid, query and crowd are shared through `_impl`, so
 * installing and replacing stay on the main thread, while BuildOrLoad works only on its arguments.
 */
#include "engine/nav/NavigationService.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <chrono>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavCache.h"
#include "engine/render/RenderComponents.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/internal/NavImpl.h"
#include "engine/nav/internal/NavIslands.h"
#include "engine/nav/internal/NavRebuild.h"

namespace engine {

namespace {

using SteadyClock = std::chrono::steady_clock;
double MsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

// Search box (x, y, z) for snapping the ends of paths and the start of rays to the mesh; a point
// with no polygon inside it counts as off the mesh.
constexpr float kSnapExtents[3] = {2, 4, 2};
// Limits both the polygons and the corners of a path. A longer polygon path is cut at its far end,
// so FindPath reports it as Partial.
constexpr int kMaxPath = 512;

// findRandomPoint takes a plain function pointer; it draws from the caller's stream
// through this, set only for the duration of the call.
thread_local Random* t_random = nullptr;
// Detour expects values from 0 up to but not including 1; the upper bound is the largest float
// below 1.
float DrawRandom() { return t_random->Range(0.f, 0.99999994f); }

// Only what shapes the mesh goes into the key: new geometry or build settings miss the cache,
// while crowd or rebuild settings leave it valid.
std::uint64_t MeshKey(const NavGeometry& g, const NavBuildSettings& s) {
    return g.Hash() * 31 + s.Hash();
}

// What a build or cache read gives, made on any thread and installed on the main one.
struct BuildResult {
    NavMeshData data;
    NavBuildReport report;
    std::string cacheNote;  // why the cache was not used, or why it was not written
};

// Fills `out` from the cache or by building. It reaches no service state, which is what lets
// Prepare's job run it off the main thread; the caller installs the result afterwards.
void BuildOrLoad(const NavGeometry& g, const std::string& name, const NavSettings& settings, BuildResult& out,
                 const std::function<bool()>& stop, const std::function<void(float)>& progress) {
    const auto start = SteadyClock::now();
    out.report.scene = name;
    out.report.triangles = g.TriangleCount();
    // `out.data` stays empty and the triangle count 0, which LogReport reads as "no static
    // geometry".
    if (g.Empty()) return;
    const std::uint64_t key = MeshKey(g, settings.build);
    const NavCache cache(settings.cacheFolder);
    if (settings.useCache) {
        if (auto hit = cache.Load(name, key, &out.cacheNote)) {
            out.data = std::move(*hit);
            out.report.fromCache = true;
        }
    }
    if (!out.report.fromCache) {
        out.data = BuildNavMesh(g, settings.build, stop, progress);
        // A stopped build returns empty data. Asking `stop` again keeps that from being stored
        // under a valid key, where the next load would take it for the scene's mesh.
        if (settings.useCache && !(stop && stop())) {
            std::string why;
            // Appended, so a note Load left about the miss stays in front of the reason for the
            // failed write.
            if (!cache.Store(name, key, out.data, &why)) out.cacheNote += "; not stored: " + why;
        }
    }
    out.report.buildMs = MsSince(start);
    out.report.tiles = out.data.tiles.size();
    out.report.links = out.data.linkCount;
}

// One line per build while the cache is on (what it saved, or why it did not); with
// it off (tests, tools) the build is silent and LastBuild() tells.
void LogReport(const NavBuildReport& r, const std::string& cacheNote, bool useCache) {
    if (!useCache) return;
    if (r.triangles == 0) {
        Log::Message(Str("navigation mesh for ", r.scene, ": no static geometry"));
        return;
    }
    Log::Message(Str("navigation mesh for ", r.scene, ": ", r.fromCache ? "read from the cache" : "built", " in ",
                     static_cast<int>(r.buildMs), " ms (", r.tiles, " tiles, ", r.triangles, " triangles, ", r.links,
                     " roof links)", !useCache || r.fromCache ? "" : Str("; cache ", cacheNote)));
}

}  // namespace

// ---------------------------------------------------------------- the service

NavigationService::NavigationService(World& world, NavSettings settings)
    : _world(world), _settings(std::move(settings)), _impl(std::make_unique<nav_detail::NavImpl>(*this)) {
    world.AddSystem(this);
    world.SetService<NavigationService>(this);
    world.AddSceneLoadWork(this);
    // Agents that became active before the service existed.
    for (NavMeshAgent* a : world.FindObjectsOfType<NavMeshAgent>())
        if (a->IsActiveAndEnabled()) _impl->AddAgent(*a);
}

// Takes back what the constructor registered, with the agents detached while `_impl` still exists.
// The service slot is cleared only if it still holds this instance, so a service set later keeps
// its place.
NavigationService::~NavigationService() {
    _world.RemoveSceneLoadWork(this);
    _impl->DetachAll();
    _world.RemoveSystem(this);
    if (_world.GetService<NavigationService>() == this) _world.SetService<NavigationService>(nullptr);
}

NavigationService* NavigationService::Current() {
    World* w = World::Current();
    return w ? w->GetService<NavigationService>() : nullptr;
}

bool NavigationService::HasMesh() const { return _impl->mesh != nullptr; }

// Puts in a whole new mesh. Waiting areas and tiles are dropped first: tile coordinates mean
// something only on the grid they were planned for, and the new mesh brings its own grid.
void NavigationService::Install(const NavMeshData& data) {
    _changedAreas.clear();
    _pendingTiles.clear();
    _impl->Install(data);
}

// Plans and rebuilds all affected tiles before returning, without the per-Update limit and without
// touching the waiting queue. The report is cleared first, so a call without a mesh returns an
// empty one and not the previous call's.
const NavRebuildReport& NavigationService::RebuildAreas(const std::vector<NavBounds>& areas) {
    _lastRebuild = {};
    if (!_impl->mesh) return _lastRebuild;
    const auto start = SteadyClock::now();
    nav_detail::RebuildPlan plan =
        nav_detail::PlanRebuild(*_impl->mesh, _impl->grid, _settings.build, areas, _world.ContentScene().Roots());
    // The plan has already collected the geometry for these tiles, so it is handed on and not
    // collected a second time.
    RebuildTiles(plan.tiles, &plan.geometry, MsSince(start));
    return _lastRebuild;
}

// Builds the tiles, swaps them into the mesh and puts the agents right. A null `geometry` means
// collect it here, from the scene as it is now; `planMs` is time the caller has already spent.
void NavigationService::RebuildTiles(const std::vector<NavTileCoord>& tiles, const NavGeometry* geometry,
                                     double planMs) {
    NavRebuildReport& r = _lastRebuild;
    r = {};
    r.collectMs = planMs;
    // RebuildWaiting can arrive with an empty batch when the changed areas touch no tile; the
    // report then holds only the planning time.
    if (tiles.empty() || !_impl->mesh) return;
    const auto start = SteadyClock::now();
    NavGeometry collected;
    if (!geometry) {
        collected = nav_detail::CollectForTiles(_impl->grid, _settings.build, tiles, _world.ContentScene().Roots());
        geometry = &collected;
        // Added to the planning time: 3 ms of planning and 2 ms of collecting read as 5.
        r.collectMs += MsSince(start);
    }
    r.tiles = tiles;
    r.triangles = geometry->TriangleCount();
    const auto build = SteadyClock::now();
    // Has an entry for each tile asked for, with empty data where nothing is walkable, so
    // ReplaceTiles also hears of tiles that have lost their ground.
    const std::vector<NavMeshData::Tile> built = BuildNavTiles(*geometry, _settings.build, _impl->grid, tiles);
    r.buildMs = MsSince(build);
    const auto install = SteadyClock::now();
    r.links = _impl->ReplaceTiles(built);
    // Has to follow the swap: agents are checked against the polygons now in the mesh, not those
    // just replaced.
    const nav_detail::NavImpl::AgentFixes fixes = _impl->FixAgentsAfterReplace();
    r.agentsMoved = fixes.moved, r.agentsReplanned = fixes.replanned, r.agentsOff = fixes.off;
    r.installMs = MsSince(install);
}

// Turns the reported areas into tiles, merges them with those still waiting and rebuilds the first
// few; the rest stay for later Updates.
void NavigationService::RebuildWaiting() {
    // Without a mesh there is no grid to plan on, so the changes are dropped.
    if (!_impl->mesh) {
        _changedAreas.clear();
        _pendingTiles.clear();
        return;
    }
    const auto start = SteadyClock::now();
    if (!_changedAreas.empty()) {
        // Planned now, against the mesh as it stands: a tile still waiting from an
        // earlier change is rebuilt from the geometry of the frame it comes up in.
        const nav_detail::RebuildPlan plan = nav_detail::PlanRebuild(*_impl->mesh, _impl->grid, _settings.build,
                                                                     _changedAreas, _world.ContentScene().Roots());
        _changedAreas.clear();
        _pendingTiles.insert(_pendingTiles.end(), plan.tiles.begin(), plan.tiles.end());
        // `unique` removes only neighbouring duplicates, so the sort must come first. Waiting
        // (1,0), (2,0) plus planned (2,0), (0,1), written x,z, become (1,0), (2,0), (0,1): a tile
        // changed twice is built once.
        std::sort(_pendingTiles.begin(), _pendingTiles.end());
        _pendingTiles.erase(std::unique(_pendingTiles.begin(), _pendingTiles.end()), _pendingTiles.end());
    }
    // At least one tile is taken even if the setting is 0 or negative, or the queue would never
    // drain; the maximum comes before the unsigned cast, where a negative value would turn huge.
    // With 5 waiting and a setting of 2, the batches are 2, 2 and 1.
    const auto take = static_cast<std::ptrdiff_t>(
        std::min(_pendingTiles.size(), static_cast<std::size_t>(std::max(1, _settings.rebuildTilesPerUpdate))));
    const std::vector<NavTileCoord> batch(_pendingTiles.begin(), _pendingTiles.begin() + take);
    _pendingTiles.erase(_pendingTiles.begin(), _pendingTiles.begin() + take);
    RebuildTiles(batch, nullptr, MsSince(start));
}

// Only records the change; the next Update plans it. Both places count, since a moved collider
// frees ground where it was and covers ground where it is. An empty box, for something added or
// removed, is skipped.
void NavigationService::StaticGeometryChanged(const NavBounds& before, const NavBounds& after) {
    for (const NavBounds& b : {before, after})
        if (!b.Empty()) _changedAreas.push_back(b);
}

std::vector<NavTileInfo> NavigationService::Tiles() const {
    std::vector<NavTileInfo> out;
    const dtNavMesh* mesh = _impl->mesh;
    if (!mesh) return out;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        // A slot without a header holds no tile.
        if (!tile || !tile->header) continue;
        const nav_detail::TileHashes hashes = nav_detail::HashTile(*tile);
        out.push_back({{tile->header->x, tile->header->y}, static_cast<std::uint32_t>(mesh->getTileRef(tile)),
                       hashes.content, hashes.flags, tile->header->polyCount});
    }
    // Slots follow the order tiles were put in, not their place; sorting by grid position lets
    // lists taken before and after a rebuild be compared.
    std::sort(out.begin(), out.end(), [](const NavTileInfo& a, const NavTileInfo& b) { return a.at < b.at; });
    return out;
}

// Does everything on the calling thread and returns when the mesh is in place. The result is
// installed even when empty, so a scene without static geometry does not keep the previous scene's
// mesh.
bool NavigationService::Build(const std::vector<SceneObject*>& roots, const std::string& name) {
    const auto start = SteadyClock::now();
    const NavGeometry g = CollectNavGeometry(roots);
    const double collectMs = MsSince(start);
    BuildResult result;
    BuildOrLoad(g, name, _settings, result, {}, {});
    result.report.collectMs = collectMs;
    const auto install = SteadyClock::now();
    Install(result.data);
    result.report.installMs = MsSince(install);
    _lastBuild = result.report;
    LogReport(_lastBuild, result.cacheNote, _settings.useCache);
    return HasMesh();
}

bool NavigationService::BuildContentScene() {
    return Build(_world.ContentScene().Roots(), _world.ContentScene().Name());
}

// Splits a build in three: geometry is collected here, because that reads scene objects; `run`
// builds from the copy; `apply` installs. The geometry and result are shared pointers because the
// job's functions outlive this call.
SceneLoadJob NavigationService::Prepare(const BuiltScene& scene) {
    const auto start = SteadyClock::now();
    auto geometry = std::make_shared<NavGeometry>(CollectNavGeometry(scene.roots));
    auto result = std::make_shared<BuildResult>();
    result->report.collectMs = MsSince(start);
    const std::string name = scene.name;
    const NavSettings settings = _settings;
    SceneLoadJob job;
    if (geometry->Empty()) {
        // Nothing to build, and with no old mesh to drop nothing to do: the switch is
        // not held back for it.
        if (!HasMesh()) return job;
        result->report.scene = name;
        // With no `run`, the result still has its defaults, so Install gets empty data.
        job.apply = [this, result] {
            Install(result->data);
            _lastBuild = result->report;
        };
        return job;
    }
    // Captures no `this`: name and settings are copies, so the build does not depend on the
    // service while the game goes on using it.
    job.run = [geometry, result, name, settings](SceneLoadJobContext& ctx) {
        BuildOrLoad(*geometry, name, settings, *result, [&ctx] { return ctx.StopRequested(); },
                    [&ctx](float f) { ctx.SetProgress(f); });
    };
    // Uses the service itself, which must therefore still exist when this is called.
    job.apply = [this, result] {
        const auto install = SteadyClock::now();
        Install(result->data);
        result->report.installMs = MsSince(install);
        _lastBuild = result->report;
        LogReport(_lastBuild, result->cacheNote, _settings.useCache);
    };
    return job;
}

void NavigationService::Update(float gameDeltaTime) {
    // Comes before the crowd step, so agents move on the mesh as it is after this frame's tiles,
    // and before the time check, so rebuilding goes on while game time stands still.
    if (!_changedAreas.empty() || !_pendingTiles.empty()) RebuildWaiting();
    if (!_impl->crowd) return;
    // Time above the limit is dropped, not caught up: at the default 0.1, a frame of 0.5 s moves
    // the crowd by 0.1 s.
    const float dt = std::min(gameDeltaTime, _settings.maxCrowdStep);
    if (dt <= 0) return;
    _impl->Step(dt);
    if (_debugView && DebugDraw::Enabled) DrawDebugView();
}

// Needs a mesh and a crowd; neither is checked here, and Update calls it only once the crowd
// exists.
void NavigationService::DrawDebugView() const {
    const dtNavMesh* mesh = _impl->mesh;
    const Camera* camera = Camera::Main();
    const Vec3 around = camera ? camera->GetTransform().Position() : Vec3(0);
    const float r2 = _debugRadius * _debugRadius;
    // Distance on the ground plane, height ignored. Callers test only the first end of a line, so
    // one that begins outside the radius is not drawn even if it ends inside.
    auto near = [&](const float* p) {
        const float dx = p[0] - around.x, dz = p[2] - around.z;
        return dx * dx + dz * dz < r2;
    };
    const Vec3 lift(0, 0.05f, 0);  // above the ground it outlines
    const Color outline{0.2f, 0.9f, 0.4f, 1}, link{0.2f, 0.5f, 1, 1}, path{1, 0.6f, 0.1f, 1};
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
                const float* a = &tile->verts[poly.verts[0] * 3];
                const float* b = &tile->verts[poly.verts[1] * 3];
                if (near(a)) DebugDraw::DrawLine(Vec3(a[0], a[1], a[2]), Vec3(b[0], b[1], b[2]), link, 0);
                continue;
            }
            // Only edges with nothing beyond them: the outline of where agents can go.
            for (int k = 0; k < poly.vertCount; ++k) {
                // Zero marks a solid edge. An edge on a tile's side that leads into the next tile
                // carries Detour's external-link mark, so seams between tiles are not outlined.
                if (poly.neis[k] != 0) continue;
                const float* a = &tile->verts[poly.verts[k] * 3];
                const float* b = &tile->verts[poly.verts[(k + 1) % poly.vertCount] * 3];
                if (near(a))
                    DebugDraw::DrawLine(Vec3(a[0], a[1], a[2]) + lift, Vec3(b[0], b[1], b[2]) + lift, outline, 0);
            }
        }
    }
    // Detour's getAgentCount gives the number of slots, not of agents in use, hence the check for
    // active ones.
    for (int slot = 0; slot < _impl->crowd->getAgentCount(); ++slot) {
        const dtCrowdAgent* ag = _impl->crowd->getAgent(slot);
        if (!ag->active) continue;
        Vec3 from(ag->npos[0], ag->npos[1], ag->npos[2]);
        for (int c = 0; c < ag->ncorners; ++c) {
            const Vec3 to(ag->cornerVerts[c * 3], ag->cornerVerts[c * 3 + 1], ag->cornerVerts[c * 3 + 2]);
            DebugDraw::DrawLine(from + lift, to + lift, path, 0);
            from = to;
        }
    }
}

std::size_t NavigationService::AgentCount() const { return _impl->agents.size(); }

// ---------------------------------------------------------------- queries

std::optional<Vec3> NavigationService::NearestPoint(const Vec3& point, const Vec3& extents) const {
    if (!_impl->query) return std::nullopt;
    float nearest[3];
    if (!_impl->Nearest(&point.x, &extents.x, nearest)) return std::nullopt;
    return Vec3(nearest[0], nearest[1], nearest[2]);
}

// Snaps both ends to the mesh, finds the polygons between them, then pulls a straight line through
// those to get the corners. The corners begin at the snapped start, not at `from`, and are empty
// when the result is None.
NavPathStatus NavigationService::FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    corners.clear();
    const dtNavMeshQuery* q = _impl->query;
    if (!q) return NavPathStatus::None;
    float start[3], end[3];
    const dtPolyRef startRef = _impl->Nearest(&from.x, kSnapExtents, start);
    const dtPolyRef endRef = _impl->Nearest(&to.x, kSnapExtents, end);
    if (!startRef || !endRef) return NavPathStatus::None;
    dtPolyRef path[kMaxPath];
    int count = 0;
    const dtStatus status = q->findPath(startRef, endRef, start, end, &_impl->filter, path, &count, kMaxPath);
    if (dtStatusFailed(status) || count == 0) return NavPathStatus::None;
    // A goal that can't be reached still gives a path to the polygon nearest it; the last polygon
    // then differs from the goal's.
    const bool partial = path[count - 1] != endRef || dtStatusDetail(status, DT_PARTIAL_RESULT);
    float goal[3];
    dtVcopy(goal, end);
    // On a partial path the end lies outside the last polygon, so the goal becomes that polygon's
    // closest point to it and the corners stay on the polygons found.
    if (path[count - 1] != endRef) q->closestPointOnPoly(path[count - 1], end, goal, nullptr);
    float straight[kMaxPath * 3];
    int straightCount = 0;
    q->findStraightPath(start, goal, path, count, straight, nullptr, nullptr, &straightCount, kMaxPath);
    for (int i = 0; i < straightCount; ++i) corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

std::optional<Vec3> NavigationService::RandomPoint(Random& random, bool groundOnly) const {
    if (!_impl->query) return std::nullopt;
    t_random = &random;
    dtPolyRef ref = 0;
    float p[3];
    // Detour draws a tile first and fails when none of its polygons passes the filter
    // (a tile all roofs, or all an island a wall cut off): draw again, a bounded number
    // of times.
    constexpr int kDraws = 16;
    // Starts as failed so that the loop draws at least once.
    dtStatus status = DT_FAILURE;
    for (int i = 0; i < kDraws && (dtStatusFailed(status) || !ref); ++i)
        status = _impl->query->findRandomPoint(groundOnly ? &_impl->groundFilter : &_impl->filter, DrawRandom, &ref, p);
    // The pointer must not outlive the call, since the caller's stream may be gone afterwards.
    t_random = nullptr;
    if (dtStatusFailed(status) || !ref) return std::nullopt;
    return Vec3(p[0], p[1], p[2]);
}

// Walks the mesh from the snapped start towards `to` until an edge stops it. Without a mesh, or
// with a start off it, the ray counts as blocked at once: a hit at `from`, fraction 0.
NavRayHit NavigationService::Raycast(const Vec3& from, const Vec3& to) const {
    NavRayHit hit;
    hit.point = to;
    if (!_impl->query) return NavRayHit{true, from, Vec3(0), 0};
    float start[3];
    const dtPolyRef startRef = _impl->Nearest(&from.x, kSnapExtents, start);
    if (!startRef) return NavRayHit{true, from, Vec3(0), 0};
    float t = 0, normal[3] = {0, 0, 0};
    dtPolyRef path[kMaxPath];
    int count = 0;
    _impl->query->raycast(startRef, start, &to.x, &_impl->filter, &t, normal, path, &count, kMaxPath);
    // Detour sets FLT_MAX when the ray reaches its end unhindered; the point then stays `to`
    // exactly as given, not snapped to the mesh.
    if (t == FLT_MAX || t >= 1) return hit;
    hit.hit = true;
    hit.fraction = t;
    // The fraction runs from the snapped start, not from `from`: start x 1, target x 5 and t 0.25
    // give x 2. Height is interpolated on the same line, so it need not match the surface.
    hit.point = Vec3(start[0], start[1], start[2]) + (to - Vec3(start[0], start[1], start[2])) * t;
    hit.normal = Vec3(normal[0], normal[1], normal[2]);
    return hit;
}

NavIslandReport NavigationService::Islands() const {
    if (!_impl->mesh) return {};
    const auto r = nav_detail::ReportIslands(*_impl->mesh);
    return {r.polygons, r.groundPolygons, r.unreachable};
}

std::vector<Vec3> NavigationService::DebugTriangles() const {
    std::vector<Vec3> out;
    const dtNavMesh* mesh = _impl->mesh;
    if (!mesh) return out;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            auto v = [&](int k) {
                const float* p = &tile->verts[poly.verts[k] * 3];
                return Vec3(p[0], p[1], p[2]);
            };
            // A fan around the first corner, which works because the polygons are convex: 5
            // corners give (0,1,2), (0,2,3), (0,3,4), so 9 points. These are the coarse polygons,
            // without the detail mesh's heights.
            for (int k = 2; k < poly.vertCount; ++k) out.insert(out.end(), {v(0), v(k - 1), v(k)});
        }
    }
    return out;
}

}  // namespace engine
