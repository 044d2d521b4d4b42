// The static geometry a navigation mesh is built from: world-space triangles with
// the area each counts as, copied from a scene on the main thread so that the build
// can run anywhere.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavMeshModifier.h"

namespace engine {

class SceneObject;

// An axis-aligned box in world space. The default one is empty: it holds nothing, and
// growing it by a point makes it that point.
struct NavBounds {
    Vec3 min{std::numeric_limits<float>::max()};
    Vec3 max{std::numeric_limits<float>::lowest()};

    bool Empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    void Encapsulate(const Vec3& p) { min = glm::min(min, p), max = glm::max(max, p); }
    void Encapsulate(const NavBounds& b) {
        if (!b.Empty()) Encapsulate(b.min), Encapsulate(b.max);
    }
    // Whether the two overlap seen from above (touching counts); never for an empty one.
    bool OverlapsSideways(const NavBounds& b, float margin = 0) const {
        return !Empty() && !b.Empty() && min.x - margin <= b.max.x && b.min.x <= max.x + margin &&
               min.z - margin <= b.max.z && b.min.z <= max.z + margin;
    }
};

// A box of a static collider. The ground it encloses is cut out of the mesh (its
// triangles alone leave the inside hollow), and an upright walkable one's top is a
// roof that gets links down to the ground beside it.
struct NavBox {
    Vec3 corners[8];  // world space; 0..3 the bottom, 4..7 the top, same order
    NavArea area = NavArea::Walkable;
    bool upright = false;  // its top is level
};

struct NavGeometry {
    std::vector<float> vertices;         // x, y, z per vertex
    std::vector<int> triangles;          // three vertex indices each
    std::vector<std::uint8_t> areas;     // per triangle: NavArea
    std::vector<NavBox> boxes;
    Vec3 boundsMin{0};
    Vec3 boundsMax{0};

    bool Empty() const { return triangles.empty(); }
    std::size_t TriangleCount() const { return triangles.size() / 3; }
    // Adds a triangle; it is wound so that its normal faces `outward`.
    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward, NavArea area);
    // A hash of every vertex, triangle and area: what a cached mesh is keyed by.
    std::uint64_t Hash() const;
};

// Copies the static colliders of `roots` and their descendants whose own active flags,
// from the root down, are set (so a scene still being built counts as it will be once
// switched in; see NavMeshModifier.h for what counts). Objects queued for destruction
// are left out: they go at the end of the frame.
// Spheres and capsules count as their bounding boxes.
NavGeometry CollectNavGeometry(const std::vector<SceneObject*>& roots);
// The same, keeping only the colliders whose box, seen from above, overlaps one of
// `near` (a rebuild of some tiles needs no more). The kept ones come in the same order
// and give the same triangles as in the whole collection.
NavGeometry CollectNavGeometryNear(const std::vector<SceneObject*>& roots, const std::vector<NavBounds>& near);

// The world box of what `object` and its descendants give the mesh (CollectNavGeometry
// from it as a root); empty when nothing. What game code passes to
// NavigationService::StaticGeometryChanged before and after a change.
NavBounds NavStaticBounds(const SceneObject& object);

}  // namespace engine
