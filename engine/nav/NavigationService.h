// The navigation service: a tiled Detour mesh built from the scene's static geometry
// (NavMeshModifier.h says what counts), queries on it, and the crowd that moves the
// NavMeshAgents.
//
// Every scene load builds the new scene's mesh on the loading thread (SceneLoadWork:
// the geometry is copied at Prepare, built or read from the disk cache on the thread,
// installed at the switch). With the cache on, the log gets one line per build saying
// whether the cache was used and how long it took, or why not: a file that is missing,
// stale or damaged is rebuilt, never trusted. LastBuild() has the same figures. Between
// loads the mesh changes through Build (tests, tools, scenes made by hand), or a tile at
// a time where game code says the static geometry changed (RebuildArea and
// StaticGeometryChanged): a wall put up or knocked down, a door, a new crate.
//
// The service steps the crowd in the World's Update phase (after every component's
// Update), so destinations set in an Update count the same frame, and writes the
// agents' positions to their transforms. Query results are transient: copy them.
// Everything here is main thread only, and deterministic: the same mesh, the same
// agents added in the same order and the same calls give the same positions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneLoad.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshBuild.h"
#include "engine/nav/NavSettings.h"

namespace engine {

class NavMeshAgent;
class Random;
namespace nav_detail {
struct NavImpl;
}

enum class NavPathStatus : std::uint8_t {
    None,      // no path: start or end not on the mesh, or nothing joins them
    Complete,  // reaches the end
    Partial,   // ends at the reachable point nearest the end
};

struct NavRayHit {
    bool hit = false;    // false: the straight walk from start to end stays on the mesh
    Vec3 point{0};       // where it leaves the mesh (the end when not hit)
    Vec3 normal{0};      // of the mesh border crossed, horizontal
    float fraction = 1;  // of the way from start to end
};

struct NavBuildReport {
    std::string scene;
    bool fromCache = false;
    double collectMs = 0;  // copying the geometry (main thread)
    double buildMs = 0;    // building, or reading the cache file (loading thread)
    double installMs = 0;  // adding the tiles (main thread, at the switch)
    std::size_t triangles = 0;
    std::size_t tiles = 0;
    int links = 0;
};

// What a rebuild of some tiles did.
struct NavRebuildReport {
    std::vector<NavTileCoord> tiles;  // rebuilt (replaced, added or emptied), grid order
    int links = 0;                    // roof links the rebuilt tiles hold
    std::size_t triangles = 0;        // of the geometry copied for them
    std::size_t agentsMoved = 0;      // stood on a replaced polygon: snapped to the new mesh
    std::size_t agentsReplanned = 0;  // planning again: their path or target touched a replaced tile
    std::size_t agentsOff = 0;        // no mesh near them any more: off it until there is
    double collectMs = 0;             // choosing the tiles and copying their geometry
    double buildMs = 0;               // building them
    double installMs = 0;             // replacing them, the islands again, the agents
};

// One tile of the live mesh, for tests and tools.
struct NavTileInfo {
    NavTileCoord at;
    std::uint32_t stamp = 0;    // the mesh's reference of the tile: each replacement gives a new one
    std::uint64_t content = 0;  // hash of what it was built with (not the links between
                                // polygons that the mesh makes as neighbours come and go)
    std::uint64_t flags = 0;    // hash of its polygons' flags: a change elsewhere can make
                                // its ground an island of its own, or join it to the main one
    int polygons = 0;           // roof links included
    friend bool operator==(const NavTileInfo&, const NavTileInfo&) = default;
};

struct NavIslandReport {
    std::size_t polygons = 0;        // mesh polygons (links not counted)
    std::size_t groundPolygons = 0;  // on the main ground
    std::size_t unreachable = 0;     // polygons from which the ground cannot be walked to
};

class NavigationService : public FrameSystem, public SceneLoadWork {
public:
    explicit NavigationService(World& world, NavSettings settings = {});
    ~NavigationService() override;
    NavigationService(const NavigationService&) = delete;
    NavigationService& operator=(const NavigationService&) = delete;

    // The service of the current World, or null.
    static NavigationService* Current();
    const NavSettings& Settings() const { return _settings; }

    // Builds (or reads from the cache) the mesh of the static geometry under `roots`
    // now, on this thread, and installs it; `name` keys the cache file. Agents keep
    // their places, snapped to the new mesh. False when nothing is walkable (the mesh
    // is then empty).
    bool Build(const std::vector<SceneObject*>& roots, const std::string& name);
    // The same for the World's content scene.
    bool BuildContentScene();
    bool HasMesh() const;
    // What the last install (Build or scene load) did.
    const NavBuildReport& LastBuild() const { return _lastBuild; }

    // ---- changes of the static geometry at runtime ----
    // Rebuilds, from the content scene's current static geometry, the tiles a change
    // inside `area` (a world box) can alter and puts them in place of the old ones in
    // the live mesh: the tiles whose square plus border (NavTileBorder) overlaps it,
    // and those holding a roof link that starts or ends in it and is not the same any
    // more. Every other tile keeps its bytes, and agents keep their places: one whose
    // polygon was replaced is snapped to the nearest mesh point (or leaves the mesh
    // when none is near, to join when one is), and those whose path or target touched a
    // replaced tile plan again (a frame or more, as any request). The result is the
    // mesh a whole build of the changed scene would give, as long as the change stays
    // inside the grid of the last whole build: geometry beyond it is cut off, and an
    // area beside it changes nothing. Never touches the disk cache: the scene's cached
    // mesh stays that of its file. Without a mesh it does nothing.
    // Main thread, at once: about 5 ms a tile of the default size on a desktop core
    // (bench/nav_bench BM_NavRebuild), so one fits in a frame and four do not.
    const NavRebuildReport& RebuildArea(const NavBounds& area) { return RebuildAreas({area}); }
    // Several areas at once: a tile two of them touch is rebuilt once.
    const NavRebuildReport& RebuildAreas(const std::vector<NavBounds>& areas);
    // For game code: an object's static geometry changed (moved, shown, hidden, made or
    // destroyed). `before` and `after` are its NavStaticBounds before and after the
    // change (either may be empty; an object queued for destruction counts as gone).
    // The areas wait for the next Update, which plans the tiles for all that came in
    // since the last one (changes made in one frame rebuild a tile once) and, before
    // it steps the crowd, rebuilds up to NavSettings::rebuildTilesPerUpdate of the
    // tiles waiting, in grid order; the rest wait for the next Updates, each rebuilt
    // from the geometry of the frame it comes up in. A whole build drops what waits.
    void StaticGeometryChanged(const NavBounds& before, const NavBounds& after);
    // Tiles planned by StaticGeometryChanged and not rebuilt yet.
    std::size_t TilesWaiting() const { return _pendingTiles.size(); }
    // What the last RebuildArea(s) did, or the last Update's share of the waiting tiles.
    const NavRebuildReport& LastRebuild() const { return _lastRebuild; }
    // Every tile of the live mesh, in grid order.
    std::vector<NavTileInfo> Tiles() const;

    // ---- queries (empty mesh: nothing found) ----
    // The point on the mesh nearest `point` within `extents` (half sizes of a box).
    std::optional<Vec3> NearestPoint(const Vec3& point, const Vec3& extents = Vec3(2, 4, 2)) const;
    // The corners of the path from `from` to `to` (each snapped to the mesh first),
    // start and end included, into `corners` (cleared first).
    NavPathStatus FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;
    // A point picked from `random` (the match's stream, to keep a match repeatable): a
    // tile, every tile alike, then a place in it by area. groundOnly leaves out roofs and
    // every other island off the main ground. None only when the mesh is empty or so
    // little of it passes that 16 draws of a tile found none.
    std::optional<Vec3> RandomPoint(Random& random, bool groundOnly = false) const;
    // Walks the mesh surface straight from `from` (snapped to the mesh) towards `to`.
    NavRayHit Raycast(const Vec3& from, const Vec3& to) const;
    // How the mesh's islands join: every roof should reach the ground.
    NavIslandReport Islands() const;

    // ---- the World's hooks ----
    void Update(float gameDeltaTime) override;
    SceneLoadJob Prepare(const BuiltScene& scene) override;
    float Weight() const override { return 100; }

    // For tests and the debug view: the mesh's polygons as triangles (x, y, z each).
    std::vector<Vec3> DebugTriangles() const;
    // The debug view: while on (and DebugDraw is enabled), each Update draws, for that
    // frame only, the mesh's outline and its links within `radius` metres of the main
    // camera and every agent's path ahead of it as DebugDraw lines.
    void SetDebugView(bool on, float radius = 45) { _debugView = on, _debugRadius = radius; }
    bool DebugView() const { return _debugView; }
    std::size_t AgentCount() const;

private:
    friend class NavMeshAgent;
    friend struct nav_detail::NavImpl;
    void DrawDebugView() const;
    void Install(const NavMeshData& data);  // a whole mesh: what waited to be rebuilt goes
    // Rebuilds `tiles` from `geometry` (null: collected for them now) into the live
    // mesh and reports it as the last rebuild; `planMs` is what choosing them took.
    void RebuildTiles(const std::vector<NavTileCoord>& tiles, const NavGeometry* geometry, double planMs);
    void RebuildWaiting();  // Update's share of the changes game code reported
    World& _world;
    NavSettings _settings;
    NavBuildReport _lastBuild;
    NavRebuildReport _lastRebuild;
    std::vector<NavBounds> _changedAreas;     // reported since the last Update
    std::vector<NavTileCoord> _pendingTiles;  // planned, not rebuilt yet; grid order
    bool _debugView = false;
    float _debugRadius = 45;
    std::unique_ptr<nav_detail::NavImpl> _impl;
};

}  // namespace engine
