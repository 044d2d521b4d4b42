// Exact geometry of collider shapes for scene queries, and the grid and tree that find
// their candidates. Queries answer from here, not from the simulation's collision
// world: a ray through the generic world path costs microseconds, these a fraction of
// one. Internal to engine/physics.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Collider;
class SceneObject;
}  // namespace engine

namespace engine::physics_detail {

inline constexpr float kNoHit = std::numeric_limits<float>::infinity();

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule };

struct Aabb {
    Vec3 min{0};
    Vec3 max{0};
};

// One collider's shape in world space.
struct QueryShape {
    Vec3 center{0};
    Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // world axes of the shape
    // Box: half extents. Sphere: x = radius. Capsule (along axis[1]): x = radius,
    // y = half the length of the segment between the cap centres.
    Vec3 half{0};
    Aabb bounds;  // padded a little, so rounding never culls a grazing hit
    ShapeKind kind = ShapeKind::Box;
    bool trigger = false;
    bool live = false;     // answers queries: registered, and every number of it finite
    bool dynamic = false;  // filed with the moving shapes: a body's, or static but moved
    bool aligned = false;  // axes are the world's: a box needs no change of frame
    std::uint32_t serial = 0;  // registration order; breaks ties between equal distances
    Collider* collider = nullptr;
    const SceneObject* object = nullptr;
};

// Half extents beyond this (metres) are taken as this large: a content file's 1e308
// would otherwise overflow every box built around it.
inline constexpr float kMaxExtent = 1e6f;

Aabb BoundsOf(const QueryShape& s);

// Whether the shape can answer queries: centre, axes, extents and box all finite. A
// collider placed at infinity or not-a-number is left out of queries altogether.
bool Queryable(const QueryShape& s);

// The ray o + t·d (|d| = 1) against one shape, for 0 <= t <= maxT. A ray that starts
// inside a box hits it at t = 0 with the normal facing back along the ray; one that
// starts inside a sphere or capsule ignores that shape (a character's shots never
// stop in its own body). `invD` is SafeInverse(d).
bool RayShape(const QueryShape& s, const Vec3& o, const Vec3& d, const Vec3& invD, float maxT, float& t,
              Vec3& normal);

// Whether the solid sphere (c, r) touches or overlaps the shape.
bool SphereOverlaps(const QueryShape& s, const Vec3& c, float r);

// Whether p lies strictly inside the shape.
bool ContainsPoint(const QueryShape& s, const Vec3& p);

// Binned-SAH bounding-volume tree over shape indices.
class Bvh {
public:
    struct Node {
        Vec3 min;
        std::uint32_t first;  // leaf: first item; inner: left child (right = left + 1)
        Vec3 max;
        std::uint32_t count;  // items in a leaf; 0 for an inner node
    };

    void Build(const std::vector<std::uint32_t>& items, const std::vector<QueryShape>& shapes);
    // Recomputes every node's box from its items' boxes as they are now, keeping the
    // tree's shape. Returns the summed surface area of the inner nodes, a measure of
    // what a ray pays, so the owner can tell when moves have worn the tree out.
    float Refit(const std::vector<QueryShape>& shapes);
    bool Empty() const { return _nodes.empty(); }
    std::size_t Size() const { return _items.size(); }

    // Calls leaf(shapeIndex) for items whose leaf box the ray reaches before `maxT`,
    // nearest box first. `maxT` may shrink inside leaf() (the best hit so far).
    template <class Leaf>
    void Ray(const Vec3& o, const Vec3& invD, const float& maxT, Leaf&& leaf) const;
    // Calls fn(shapeIndex) for items whose box overlaps `box`.
    template <class Fn>
    void Overlap(const Aabb& box, Fn&& fn) const;

private:
    void BuildRange(std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth,
                    const std::vector<QueryShape>& shapes);

    std::vector<Node> _nodes;
    std::vector<std::uint32_t> _items;
};

// Uniform grid over the ground plane (x, z) for the bulk of the shapes, as in a town
// of buildings: a ray walks only the cells it crosses, nearest first, and stops at the
// first cell that ends beyond its best hit. The static shapes lay the cells out; the
// shapes of bodies are filed over the same cells one by one, so one walk serves both
// and a body that moves within its cells costs nothing to refile. Shapes much larger
// than the rest (the ground) or far from the others are left for a tree beside it.
//
// Every index it computes is clamped to its cells, whatever the numbers it is given.
class Grid {
public:
    // Lays the cells out over the bulk of the static `items` and files them; those it
    // does not take are appended to `rest`. Forgets the moving items.
    void Build(const std::vector<std::uint32_t>& items, const std::vector<QueryShape>& shapes,
               std::vector<std::uint32_t>& rest);
    bool HasCells() const { return _nx > 0; }

    // Moving items. Place files `item` (a shape index) by its box as it is now, first
    // time or again; false, with the item filed nowhere, when the box is not inside the
    // cells (the caller keeps it elsewhere). A box still over the same cells is left as
    // it was filed.
    bool Place(std::uint32_t item, const Aabb& box);
    void Remove(std::uint32_t item);
    bool Holds(std::uint32_t item) const { return item < _filing.size() && _filing[item].filed; }
    // The height range of what is filed, for clipping rays: call after a batch of Place.
    void UpdateHeights(const std::vector<QueryShape>& shapes);

    // Calls leaf(shapeIndex) for the items of each cell the ray crosses before `maxT`,
    // in order along the ray; an item spanning several cells comes once per cell.
    // `maxT` may shrink inside leaf().
    template <class Leaf>
    void Ray(const Vec3& o, const Vec3& d, const Vec3& invD, const float& maxT, Leaf&& leaf) const;
    // Calls fn(shapeIndex) for the items of cells that overlap `box` (repeats possible).
    template <class Fn>
    void Overlap(const Aabb& box, Fn&& fn) const;

private:
    static constexpr std::uint32_t kNone = ~0u;
    struct Range {
        int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
        bool operator==(const Range&) const = default;
    };
    struct Filing {
        Range cells;
        bool filed = false;
        std::uint32_t listed = kNone;  // its place in _moving
    };
    struct Node {  // one moving item in one cell's list
        std::uint32_t item, next;
    };

    Range CellsOf(const Aabb& b) const;
    bool Inside(const Aabb& b) const {
        return !(b.min.x < _min.x) && !(b.max.x > _max.x) && !(b.min.z < _min.z) && !(b.max.z > _max.z);
    }
    void Unfile(std::uint32_t item);
    template <class Fn>
    void ForCell(std::size_t cell, Fn&& fn) const {
        for (std::uint32_t k = _start[cell], end = _start[cell + 1]; k < end; ++k) fn(_items[k]);
        for (std::uint32_t n = _head[cell]; n != kNone; n = _nodes[n].next) fn(_nodes[n].item);
    }

    Vec3 _min{0}, _max{0};  // x, z: the cells' extent; y: the filed items' height range
    float _cell = 1, _invCell = 1;
    int _nx = 0, _nz = 0;
    float _fixedMinY = kNoHit, _fixedMaxY = -kNoHit;
    // The static items, per cell (compressed rows: one more start than cells).
    std::vector<std::uint32_t> _start;
    std::vector<std::uint32_t> _items;
    // The moving items: per cell a list of nodes; per item where it is filed.
    std::vector<std::uint32_t> _head;
    std::vector<Node> _nodes;
    std::vector<std::uint32_t> _freeNodes;
    std::vector<Filing> _filing;
    std::vector<std::uint32_t> _moving;  // the items filed, in no particular order
};

// Shapes outside the grid: a tree, or when they are a handful (the ground alone), a list.
class ShapeSet {
public:
    void Build(const std::vector<std::uint32_t>& items, const std::vector<QueryShape>& shapes) {
        _items = items;
        _useList = items.size() <= 4;
        _tree.Build(items, shapes);
        _builtCost = _tree.Refit(shapes);
    }
    // Its shapes moved: the tree follows them, and is built anew once the moves have
    // made it twice as costly to walk as when it was built.
    void Refit(const std::vector<QueryShape>& shapes) {
        if (_useList) return;
        if (_tree.Refit(shapes) > 2 * _builtCost) Build(std::vector<std::uint32_t>(_items), shapes);
    }
    template <class Leaf>
    void Ray(const Vec3& o, const Vec3& invD, const float& maxT, Leaf&& leaf) const {
        if (_useList)
            for (std::uint32_t i : _items) leaf(i);
        else
            _tree.Ray(o, invD, maxT, leaf);
    }
    template <class Fn>
    void Overlap(const Aabb& box, Fn&& fn) const {
        _tree.Overlap(box, fn);
    }
    std::size_t Size() const { return _items.size(); }

private:
    Bvh _tree;
    std::vector<std::uint32_t> _items;
    bool _useList = true;
    float _builtCost = 0;
};

// Entry distance of the ray into the box, or kNoHit when it misses before maxT.
inline float RayBox(const Vec3& o, const Vec3& invD, float maxT, const Vec3& bmin, const Vec3& bmax) {
    const float tx1 = (bmin.x - o.x) * invD.x, tx2 = (bmax.x - o.x) * invD.x;
    const float ty1 = (bmin.y - o.y) * invD.y, ty2 = (bmax.y - o.y) * invD.y;
    const float tz1 = (bmin.z - o.z) * invD.z, tz2 = (bmax.z - o.z) * invD.z;
    float tmin = tx1 < tx2 ? tx1 : tx2, tmax = tx1 < tx2 ? tx2 : tx1;
    float a = ty1 < ty2 ? ty1 : ty2, b = ty1 < ty2 ? ty2 : ty1;
    tmin = a > tmin ? a : tmin;
    tmax = b < tmax ? b : tmax;
    a = tz1 < tz2 ? tz1 : tz2;
    b = tz1 < tz2 ? tz2 : tz1;
    tmin = a > tmin ? a : tmin;
    tmax = b < tmax ? b : tmax;
    if (tmax < 0 || tmin > tmax || tmin > maxT) return kNoHit;
    return tmin;
}

// 1/d with zero components replaced by a huge finite value, so the slab test above
// never computes 0 · inf.
inline Vec3 SafeInverse(const Vec3& d) {
    auto inv = [](float v) { return v == 0 ? 1e30f : 1.0f / v; };
    return {inv(d.x), inv(d.y), inv(d.z)};
}

template <class Leaf>
void Bvh::Ray(const Vec3& o, const Vec3& invD, const float& maxT, Leaf&& leaf) const {
    if (_nodes.empty()) return;
    const Node* nodes = _nodes.data();
    if (RayBox(o, invD, maxT, nodes[0].min, nodes[0].max) == kNoHit) return;
    struct Entry {
        std::uint32_t node;
        float t;
    };
    Entry stack[64];
    int top = 0;
    std::uint32_t current = 0;
    for (;;) {
        const Node& n = nodes[current];
        if (n.count) {
            for (std::uint32_t i = 0; i < n.count; ++i) leaf(_items[n.first + i]);
        } else {
            const std::uint32_t l = n.first, r = n.first + 1;
            float tl = RayBox(o, invD, maxT, nodes[l].min, nodes[l].max);
            float tr = RayBox(o, invD, maxT, nodes[r].min, nodes[r].max);
            if (tl != kNoHit || tr != kNoHit) {
                std::uint32_t nearNode = l, farNode = r;
                if (tr < tl) {
                    std::swap(tl, tr);
                    std::swap(nearNode, farNode);
                }
                if (tr != kNoHit) stack[top++] = {farNode, tr};
                current = nearNode;
                continue;
            }
        }
        // Pop, skipping boxes that start beyond the best hit found since they were pushed.
        for (;;) {
            if (top == 0) return;
            const Entry e = stack[--top];
            if (e.t <= maxT) {
                current = e.node;
                break;
            }
        }
    }
}

template <class Fn>
void Bvh::Overlap(const Aabb& box, Fn&& fn) const {
    if (_nodes.empty()) return;
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top) {
        const Node& n = _nodes[stack[--top]];
        if (n.min.x > box.max.x || n.max.x < box.min.x || n.min.y > box.max.y || n.max.y < box.min.y ||
            n.min.z > box.max.z || n.max.z < box.min.z)
            continue;
        if (n.count) {
            for (std::uint32_t i = 0; i < n.count; ++i) fn(_items[n.first + i]);
        } else {
            stack[top++] = n.first;
            stack[top++] = n.first + 1;
        }
    }
}

// The cell a grid coordinate falls in, clamped to the grid; never converts an
// out-of-range float (a far origin, a huge query box).
inline int CellIndex(float v, int n) {
    if (!(v > 0)) return 0;
    if (v >= float(n - 1)) return n - 1;
    return static_cast<int>(v);
}

template <class Leaf>
void Grid::Ray(const Vec3& o, const Vec3& d, const Vec3& invD, const float& maxT, Leaf&& leaf) const {
    if (!_nx) return;
    // Clip the ray to the grid's box.
    float t0 = 0, t1 = maxT;
    for (int a = 0; a < 3; ++a) {
        float ta = (_min[a] - o[a]) * invD[a], tb = (_max[a] - o[a]) * invD[a];
        if (ta > tb) std::swap(ta, tb);
        if (ta > t0) t0 = ta;
        if (tb < t1) t1 = tb;
    }
    if (t0 > t1) return;
    const float px = o.x + d.x * t0, pz = o.z + d.z * t0;
    int ix = CellIndex((px - _min.x) * _invCell, _nx);
    int iz = CellIndex((pz - _min.z) * _invCell, _nz);
    const int sx = d.x > 0 ? 1 : -1, sz = d.z > 0 ? 1 : -1;
    // Distance along the ray to the next cell boundary on each axis, and between them.
    float nextX = d.x == 0 ? kNoHit : (_min.x + float(ix + (sx > 0)) * _cell - o.x) * invD.x;
    float nextZ = d.z == 0 ? kNoHit : (_min.z + float(iz + (sz > 0)) * _cell - o.z) * invD.z;
    const float stepX = d.x == 0 ? kNoHit : _cell * std::abs(invD.x);
    const float stepZ = d.z == 0 ? kNoHit : _cell * std::abs(invD.z);
    for (;;) {
        ForCell(static_cast<std::size_t>(iz) * static_cast<std::size_t>(_nx) + static_cast<std::size_t>(ix), leaf);
        const float exit = nextX < nextZ ? nextX : nextZ;
        // A hit before this cell's far side beats anything in the cells beyond.
        if (maxT < exit || exit > t1) return;
        if (nextX < nextZ) {
            ix += sx;
            if (ix < 0 || ix >= _nx) return;
            nextX += stepX;
        } else {
            iz += sz;
            if (iz < 0 || iz >= _nz) return;
            nextZ += stepZ;
        }
    }
}

template <class Fn>
void Grid::Overlap(const Aabb& box, Fn&& fn) const {
    if (!_nx) return;
    if (box.min.x > _max.x || box.max.x < _min.x || box.min.z > _max.z || box.max.z < _min.z ||
        box.min.y > _max.y || box.max.y < _min.y)
        return;
    const int x0 = CellIndex((box.min.x - _min.x) * _invCell, _nx);
    const int x1 = CellIndex((box.max.x - _min.x) * _invCell, _nx);
    const int z0 = CellIndex((box.min.z - _min.z) * _invCell, _nz);
    const int z1 = CellIndex((box.max.z - _min.z) * _invCell, _nz);
    for (int iz = z0; iz <= z1; ++iz)
        for (int ix = x0; ix <= x1; ++ix)
            ForCell(static_cast<std::size_t>(iz) * static_cast<std::size_t>(_nx) + static_cast<std::size_t>(ix), fn);
}

}  // namespace engine::physics_detail
