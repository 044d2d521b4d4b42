// The static geometry a navigation mesh is built from: world-space triangles with
// the area each counts as, copied from a scene on the main thread so that the build
// can run anywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavMeshModifier.h"

namespace engine {

class SceneObject;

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
// switched in; see NavMeshModifier.h for what counts).
// Spheres and capsules count as their bounding boxes.
NavGeometry CollectNavGeometry(const std::vector<SceneObject*>& roots);

}  // namespace engine
