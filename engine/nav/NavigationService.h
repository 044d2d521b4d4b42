// The navigation service: a tiled Detour mesh built from the scene's static geometry
// (NavMeshModifier.h says what counts), queries on it, and the crowd that moves the
// NavMeshAgents.
//
// Every scene load builds the new scene's mesh on the loading thread (SceneLoadWork:
// the geometry is copied at Prepare, built or read from the disk cache on the thread,
// installed at the switch). With the cache on, the log gets one line per build saying
// whether the cache was used and how long it took, or why not: a file that is missing,
// stale or damaged is rebuilt, never trusted. LastBuild() has the same figures. Between
// loads the mesh changes only through Build (tests, tools, scenes made by hand).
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

    // ---- queries (empty mesh: nothing found) ----
    // The point on the mesh nearest `point` within `extents` (half sizes of a box).
    std::optional<Vec3> NearestPoint(const Vec3& point, const Vec3& extents = Vec3(2, 4, 2)) const;
    // The corners of the path from `from` to `to` (each snapped to the mesh first),
    // start and end included, into `corners` (cleared first).
    NavPathStatus FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;
    // A point picked evenly by area from `random` (the match's stream, to keep a match
    // repeatable). groundOnly leaves out roofs and every other island off the main ground.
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
    World& _world;
    NavSettings _settings;
    NavBuildReport _lastBuild;
    bool _debugView = false;
    float _debugRadius = 45;
    std::unique_ptr<nav_detail::NavImpl> _impl;
};

}  // namespace engine
