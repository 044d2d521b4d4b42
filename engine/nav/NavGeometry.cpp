#include "engine/nav/NavGeometry.h"

#include <algorithm>
#include <cstring>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void NavGeometry::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward, NavArea area) {
    // Recast takes a triangle's normal as cross(b - a, c - a): upward faces must have
    // it pointing up or they are never walkable.
    const bool flip = glm::dot(glm::cross(b - a, c - a), outward) < 0;
    const Vec3* v[3] = {&a, flip ? &c : &b, flip ? &b : &c};
    const int base = static_cast<int>(vertices.size() / 3);
    for (const Vec3* p : v) {
        if (vertices.empty()) boundsMin = boundsMax = *p;
        boundsMin = glm::min(boundsMin, *p);
        boundsMax = glm::max(boundsMax, *p);
        vertices.insert(vertices.end(), {p->x, p->y, p->z});
    }
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
    areas.push_back(static_cast<std::uint8_t>(area));
}

std::uint64_t NavGeometry::Hash() const {
    // FNV-1a over the raw bytes: exact, so any moved vertex changes the key.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    const std::uint64_t counts[3] = {vertices.size(), triangles.size(), areas.size()};
    mix(counts, sizeof counts);
    mix(vertices.data(), vertices.size() * sizeof(float));
    mix(triangles.data(), triangles.size() * sizeof(int));
    mix(areas.data(), areas.size());
    return h;
}

namespace {

NavArea AreaOf(const SceneObject& object) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        if (const auto* m = t->Object().GetComponent<NavMeshModifier>()) return m->Area();
    return NavArea::Walkable;
}

// The local half extents and centre of a collider's box (bounding box for round shapes).
void LocalBox(const Collider& c, Vec3& center, Vec3& half) {
    center = c.Center();
    switch (c.Shape()) {
        case ColliderShape::Box: half = static_cast<const BoxCollider&>(c).Size() * 0.5f; break;
        case ColliderShape::Sphere: half = Vec3(static_cast<const SphereCollider&>(c).Radius()); break;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            half = Vec3(cap.Radius(), std::max(cap.Height() * 0.5f, cap.Radius()), cap.Radius());
            break;
        }
    }
}

// The colliders a collection keeps: all, or those near one of a list of boxes.
struct Filter {
    const std::vector<NavBounds>* near = nullptr;
    bool Keeps(const Vec3 (&p)[8]) const {
        if (!near) return true;
        NavBounds box;
        for (const Vec3& v : p) box.Encapsulate(v);
        for (const NavBounds& b : *near)
            if (box.OverlapsSideways(b)) return true;
        return false;
    }
};

void AddBox(NavGeometry& g, const Transform& t, const Vec3& center, const Vec3& half, NavArea area,
            const Filter& filter) {
    Vec3 p[8];
    for (int i = 0; i < 8; ++i) {
        // 0..3 bottom (y-), 4..7 top (y+), each ring in the same x/z order.
        const int ring = i & 3;
        const Vec3 s((ring == 1 || ring == 2) ? 1.f : -1.f, i < 4 ? -1.f : 1.f, ring >= 2 ? 1.f : -1.f);
        p[i] = t.TransformPoint(center + s * half);
    }
    if (!filter.Keeps(p)) return;
    const Vec3 mid = t.TransformPoint(center);
    // Six faces, each as four corner indices.
    static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : kFaces) {
        const Vec3 faceMid = (p[f[0]] + p[f[1]] + p[f[2]] + p[f[3]]) * 0.25f;
        const Vec3 out = faceMid - mid;
        g.AddTriangle(p[f[0]], p[f[1]], p[f[2]], out, area);
        g.AddTriangle(p[f[0]], p[f[2]], p[f[3]], out, area);
    }
    NavBox box;
    std::copy(std::begin(p), std::end(p), box.corners);
    box.area = area;
    // A tilted top is a ramp, not a roof to climb down from.
    box.upright = glm::normalize(p[4] - p[0]).y > 0.99f;
    g.boxes.push_back(box);
}

void Collect(NavGeometry& g, const SceneObject& object, const Filter& filter) {
    // Going at the end of this frame: a rebuild asked for in it must not see it.
    if (!object.ActiveSelf() || object.MarkedForDestroy()) return;
    const NavArea area = AreaOf(object);
    const bool moving = object.GetComponentInParent<Rigidbody>() != nullptr;
    if (area != NavArea::Ignored && !moving) {
        for (const auto& comp : object.Components()) {
            const auto* c = dynamic_cast<const Collider*>(comp.get());
            if (!c || c->Destroyed() || !c->Enabled() || c->IsTrigger()) continue;
            Vec3 center, half;
            LocalBox(*c, center, half);
            AddBox(g, object.GetTransform(), center, half, area, filter);
        }
        for (const auto& comp : object.Components()) {
            const auto* o = dynamic_cast<const NavMeshObstacle*>(comp.get());
            if (!o || o->Destroyed() || !o->Enabled()) continue;
            AddBox(g, object.GetTransform(), o->Center, glm::abs(o->Size) * 0.5f, NavArea::Obstacle, filter);
        }
    }
    for (Transform* child : object.GetTransform().Children()) Collect(g, child->Object(), filter);
}

NavGeometry CollectFiltered(const std::vector<SceneObject*>& roots, const Filter& filter) {
    NavGeometry g;
    // Roots of a scene still being built hang under an inactive holder: only the
    // active flags from each root down say what will be active.
    for (SceneObject* root : roots)
        if (root) Collect(g, *root, filter);
    return g;
}

}  // namespace

NavGeometry CollectNavGeometry(const std::vector<SceneObject*>& roots) { return CollectFiltered(roots, {}); }

NavGeometry CollectNavGeometryNear(const std::vector<SceneObject*>& roots, const std::vector<NavBounds>& near) {
    return CollectFiltered(roots, Filter{&near});
}

NavBounds NavStaticBounds(const SceneObject& object) {
    NavGeometry g;
    Collect(g, object, {});
    NavBounds b;
    if (!g.Empty()) b.Encapsulate(g.boundsMin), b.Encapsulate(g.boundsMax);
    return b;
}

}  // namespace engine
