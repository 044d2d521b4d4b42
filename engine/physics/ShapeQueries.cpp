/*
 * Tests rays, spheres and points against boxes, spheres and capsules, and builds two indices that
 * narrow down which shapes need testing. The shape tests move the query into the shape's own frame
 * and turn the resulting normal back to world space. Both indices read only the shapes' bounds.
 * The tree is built once over a set of items and can then be refitted as bounds change. The grid
 * files small static items by their x and z cells, hands the others back to its caller, and keeps
 * moving items in separate lists that are updated one by one.
 */
#include "engine/physics/ShapeQueries.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

using DVec3 = glm::dvec3;

// Takes offsets from the centre or directions, not world points. The axes must be orthonormal for
// ToWorld to undo it and for lengths to stay the same.
Vec3 ToLocal(const QueryShape& s, const Vec3& v) {
    return {glm::dot(v, s.axis[0]), glm::dot(v, s.axis[1]), glm::dot(v, s.axis[2])};
}
DVec3 ToLocalD(const QueryShape& s, const Vec3& v) {
    return DVec3(ToLocal(s, v));
}
Vec3 ToWorld(const QueryShape& s, const DVec3& v) {
    return s.axis[0] * float(v.x) + s.axis[1] * float(v.y) + s.axis[2] * float(v.z);
}

// First entry of the ray into the sphere (c, r), origin outside it; the normal is local.
bool RaySphereOutside(const DVec3& o, const DVec3& d, const DVec3& c, double r, double maxT, double& t,
                      DVec3& normal) {
    const DVec3 oc = o - c;
    // d must have unit length: -b is then how far along the ray the point nearest the centre lies.
    const double b = glm::dot(oc, d);
    if (b > 0) return false;  // moving away
    // Distance of the line from the centre, measured without the cancellation of b² - c.
    const DVec3 q = oc - b * d;
    // The square of half the chord inside the sphere. From (-5, 0, 0) along +x at radius 2 round
    // the origin, b is -5 and disc 4, so the hit is at 5 - 2 = 3 with normal (-1, 0, 0).
    const double disc = r * r - glm::dot(q, q);
    if (disc < 0) return false;
    double hit = -b - std::sqrt(disc);
    if (hit < 0) hit = 0;  // origin on the surface
    if (hit > maxT) return false;
    t = hit;
    normal = (oc + hit * d) / r;
    return true;
}

// Clamping y finds the nearest point of the segment: for p = (3, 7, 0) and half length 5 that is
// (0, 5, 0), and the result is 9 + 4 = 13.
double SegmentDistanceSq(const DVec3& p, double halfLength) {
    // Segment from (0, -h, 0) to (0, h, 0) in the capsule's frame.
    const double y = std::clamp(p.y, -halfLength, halfLength);
    const DVec3 q(p.x, p.y - y, p.z);
    return glm::dot(q, q);
}

// Slab test in the box's frame, origin outside or inside. `inv` is 1/d with zeros
// replaced by a huge value (see SafeInverse). Returns false on a miss; t = 0 when the
// origin is strictly inside.
bool RayBoxLocal(const Vec3& o, const Vec3& inv, const Vec3& h, float maxT, float& t, int& axis) {
    // Distances to the two faces of each axis, sorted so that the ray's direction does not matter.
    // The ray is in the box from its latest entry to its earliest exit: from (-3, 0, 0) along +x
    // with half size 1, that is 2 to 4.
    const Vec3 t1 = (-h - o) * inv, t2 = (h - o) * inv;
    const Vec3 tmin = glm::min(t1, t2), tmax = glm::max(t1, t2);
    const float tNear = std::max(tmin.x, std::max(tmin.y, tmin.z));
    const float tFar = std::min(tmax.x, std::min(tmax.y, tmax.z));
    // An origin right on a face it enters by has tNear 0 and goes on to the surface case below,
    // with a real axis; axis -1 marks only an origin strictly inside.
    if (tNear < 0) {
        // Strictly between every pair of slabs: inside.
        if (!(tFar > 0)) return false;
        t = 0;
        axis = -1;
        return true;
    }
    if (tNear > tFar || tNear > maxT) return false;
    t = tNear;
    // The face hit belongs to the axis entered last; at an edge or corner the tie goes to x, then
    // y.
    axis = tmin.x >= tmin.y && tmin.x >= tmin.z ? 0 : (tmin.y >= tmin.z ? 1 : 2);
    return true;
}

}  // namespace

Aabb BoundsOf(const QueryShape& s) {
    Vec3 ext;
    switch (s.kind) {
        case ShapeKind::Box:
            // Each half length is projected on the world axes. Half sizes (2, 1, 1) turned a
            // quarter about y put the 2 on z, giving (1, 1, 2).
            ext = glm::abs(s.axis[0]) * s.half.x + glm::abs(s.axis[1]) * s.half.y +
                  glm::abs(s.axis[2]) * s.half.z;
            break;
        case ShapeKind::Sphere:
            ext = Vec3(s.half.x);
            break;
        case ShapeKind::Capsule:
        default:
            // half.y is half the inner segment along axis[1] and half.x the radius, which the
            // round caps add in every direction.
            ext = glm::abs(s.axis[1]) * s.half.y + Vec3(s.half.x);
            break;
    }
    const Vec3 far = glm::abs(s.center) + ext;
    // The margin grows with the distance from the world's origin, as float rounding does: about
    // 0.011 at 1000.
    const float pad = 1e-3f + 1e-5f * std::max(far.x, std::max(far.y, far.z));
    ext += Vec3(pad);
    return {s.center - ext, s.center + ext};
}

bool Queryable(const QueryShape& s) {
    auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    // The bounds are checked too, because finite centres and sizes can still add up to infinity.
    return finite(s.center) && finite(s.axis[0]) && finite(s.axis[1]) && finite(s.axis[2]) && finite(s.half) &&
           finite(s.bounds.min) && finite(s.bounds.max);
}

bool RayShape(const QueryShape& s, const Vec3& o, const Vec3& d, const Vec3& invD, float maxT, float& t,
              Vec3& normal) {
    switch (s.kind) {
        case ShapeKind::Box: {
            int axis;
            // Local and world axes are taken as the same here, so the caller's invD serves without
            // turning the ray.
            if (s.aligned) {
                if (!RayBoxLocal(o - s.center, invD, s.half, maxT, t, axis)) return false;
                if (axis < 0) {
                    // No face was hit from inside, so the normal points back along the ray.
                    normal = -d;
                } else {
                    normal = Vec3(0);
                    normal[axis] = d[axis] > 0 ? -1.0f : 1.0f;
                }
                return true;
            }
            const Vec3 ld = ToLocal(s, d);
            // Turning keeps the direction's length, so the local t is also the world t.
            if (!RayBoxLocal(ToLocal(s, o - s.center), SafeInverse(ld), s.half, maxT, t, axis)) return false;
            // A ray running along the positive axis enters by the negative face, and the other way
            // round.
            normal = axis < 0 ? -d : (ld[axis] > 0 ? -s.axis[axis] : s.axis[axis]);
            return true;
        }
        case ShapeKind::Sphere: {
            const DVec3 oc = DVec3(o) - DVec3(s.center);
            const double r = s.half.x;
            // Starting inside a sphere or capsule is a miss, while a box reports a hit at 0. An
            // origin on the surface passes this test.
            if (glm::dot(oc, oc) < r * r) return false;
            double hit;
            DVec3 n;
            if (!RaySphereOutside(oc, DVec3(d), DVec3(0), r, maxT, hit, n)) return false;
            t = float(hit);
            normal = Vec3(n);
            return true;
        }
        case ShapeKind::Capsule:
        default: {
            const DVec3 lo = ToLocalD(s, o - s.center);
            const DVec3 ld = ToLocalD(s, d);
            const double r = s.half.x, hh = s.half.y;
            if (SegmentDistanceSq(lo, hh) < r * r) return false;
            // Starting at maxT lets one comparison reject both hits out of range and hits behind a
            // nearer one.
            double best = maxT;
            DVec3 bestN(0);
            bool found = false;
            // The side: the infinite cylinder x² + z² = r², kept where |y| <= hh.
            const double a = ld.x * ld.x + ld.z * ld.z;
            // A ray along the capsule's axis cannot enter through the side and is left to the
            // caps; the test also guards the division by a.
            if (a > 1e-12) {
                const double b = lo.x * ld.x + lo.z * ld.z;
                // Squared distance of the line from the axis, in the xz plane.
                const double px = lo.x - b / a * ld.x, pz = lo.z - b / a * ld.z;
                const double disc = r * r - (px * px + pz * pz);
                if (disc >= 0 && b < 0) {
                    // The xz part of ld is shorter than 1 when the ray is tilted, and a turns
                    // distances in the plane back into ray distances. From x = -3 with ld.x = 0.5
                    // and radius 1: a is 0.25, b is -1.5, disc is 1, and the hit is (1.5 - 0.5) /
                    // 0.25 = 4, where x is -1.
                    double hit = (-b - std::sqrt(disc * a)) / a;
                    if (hit < 0) hit = 0;
                    const double y = lo.y + hit * ld.y;
                    // Beyond hh the cylinder is not part of the capsule, and the cap there
                    // decides.
                    if (std::abs(y) <= hh && hit <= best) {
                        best = hit;
                        const DVec3 p = lo + hit * ld;
                        bestN = DVec3(p.x, 0, p.z) / r;
                        found = true;
                    }
                }
            }
            // The caps: whole spheres; the union's first entry is the earliest of the parts'.
            for (const double cy : {hh, -hh}) {
                double hit;
                DVec3 n;
                // A first hit exactly at maxT still counts, but a cap that only ties with an
                // earlier hit does not replace its normal.
                if (RaySphereOutside(lo, ld, DVec3(0, cy, 0), r, best, hit, n) && (!found || hit < best)) {
                    best = hit;
                    bestN = n;
                    found = true;
                }
            }
            if (!found) return false;
            t = float(best);
            // Normalized again, since the turn back uses float axes and rounds.
            normal = glm::normalize(ToWorld(s, bestN));
            return true;
        }
    }
}

bool SphereOverlaps(const QueryShape& s, const Vec3& c, float r) {
    switch (s.kind) {
        case ShapeKind::Box: {
            const Vec3 p = ToLocal(s, c - s.center);
            // The offset from the nearest point of the box, zero when the sphere's centre is
            // inside. Touching counts as overlap, for every kind.
            const Vec3 q = p - glm::clamp(p, -s.half, s.half);
            return glm::dot(q, q) <= r * r;
        }
        case ShapeKind::Sphere: {
            const Vec3 q = c - s.center;
            const float rr = r + s.half.x;
            return glm::dot(q, q) <= rr * rr;
        }
        case ShapeKind::Capsule:
        default: {
            const double rr = double(r) + s.half.x;
            // A sphere against a capsule is a point against the inner segment, with the two radii
            // added.
            return SegmentDistanceSq(ToLocalD(s, c - s.center), s.half.y) <= rr * rr;
        }
    }
}

// Strict comparisons throughout: a point on the surface is not contained, though SphereOverlaps
// with radius 0 would accept it.
bool ContainsPoint(const QueryShape& s, const Vec3& p) {
    switch (s.kind) {
        case ShapeKind::Box: {
            const Vec3 lo = ToLocal(s, p - s.center);
            return std::abs(lo.x) < s.half.x && std::abs(lo.y) < s.half.y && std::abs(lo.z) < s.half.z;
        }
        case ShapeKind::Sphere: {
            const DVec3 q = DVec3(p) - DVec3(s.center);
            return glm::dot(q, q) < double(s.half.x) * s.half.x;
        }
        case ShapeKind::Capsule:
        default:
            return SegmentDistanceSq(ToLocalD(s, p - s.center), s.half.y) < double(s.half.x) * s.half.x;
    }
}

// ---------------------------------------------------------------- tree

namespace {
constexpr int kBins = 12;
constexpr std::uint32_t kLeafSize = 2;
constexpr std::uint32_t kMaxLeafSize = 8;
constexpr int kMaxSahDepth = 40;  // below this, median splits keep the depth bounded

// Half the surface area, which is enough because areas are only compared with each other. The
// clamp makes the inverted box of an empty range count as 0.
float Area(const Vec3& mn, const Vec3& mx) {
    const Vec3 e = glm::max(mx - mn, Vec3(0));
    return e.x * e.y + e.y * e.z + e.z * e.x;
}
// Halved first, so that boxes near the largest floats do not overflow.
Vec3 Centroid(const Aabb& b) { return b.min * 0.5f + b.max * 0.5f; }
// The bin of a centroid: clamped to the bins, and bin 0 for what is not a number.
int BinOf(float offset, float scale) {
    const float v = offset * scale;
    if (!(v > 0)) return 0;
    // Tested before the cast, which is undefined for values an int cannot hold. The farthest
    // centroid gives about 12 and belongs in the last bin, 11.
    if (v >= float(kBins - 1)) return kBins - 1;
    return static_cast<int>(v);
}
}  // namespace

void Bvh::Build(const std::vector<std::uint32_t>& items, const std::vector<QueryShape>& shapes) {
    // A copy of its own, since building reorders it until each leaf owns a run of neighbours.
    _items = items;
    _nodes.clear();
    if (_items.empty()) return;
    // Each leaf holds at least one item, so n items need at most 2n - 1 nodes.
    _nodes.reserve(2 * _items.size());
    _nodes.push_back({});
    BuildRange(0, 0, static_cast<std::uint32_t>(_items.size()), 0, shapes);
}

void Bvh::BuildRange(std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth,
                     const std::vector<QueryShape>& shapes) {
    // Inverted boxes, so that the first item sets both ends. The centroids' extent is kept apart
    // from the bounds, because splits are chosen by centroid.
    Vec3 mn(kNoHit), mx(-kNoHit), cmn(kNoHit), cmx(-kNoHit);
    for (std::uint32_t i = begin; i < end; ++i) {
        const Aabb& b = shapes[_items[i]].bounds;
        mn = glm::min(mn, b.min);
        mx = glm::max(mx, b.max);
        const Vec3 c = Centroid(b);
        cmn = glm::min(cmn, c);
        cmx = glm::max(cmx, c);
    }
    _nodes[node].min = mn;
    _nodes[node].max = mx;
    const std::uint32_t count = end - begin;
    // A leaf has a count above 0 and first points into _items; an inner node has count 0 and first
    // is its left child.
    auto makeLeaf = [&] {
        _nodes[node].first = begin;
        _nodes[node].count = count;
    };
    if (count <= kLeafSize) return makeLeaf();

    // Binned surface-area split.
    int bestAxis = -1, bestBin = 0;
    float bestCost = kNoHit;
    const Vec3 cext = cmx - cmn;
    if (depth < kMaxSahDepth) {
        for (int axis = 0; axis < 3; ++axis) {
            if (cext[axis] <= 0) continue;
            struct Bin {
                Vec3 mn{kNoHit}, mx{-kNoHit};
                std::uint32_t n = 0;
            } bins[kBins];
            // Maps the centroids' extent to the bins: for an extent of 6 the scale is 2, and a
            // centroid 2.6 from the low end lands in bin 5.
            const float scale = kBins / cext[axis];
            for (std::uint32_t i = begin; i < end; ++i) {
                const Aabb& b = shapes[_items[i]].bounds;
                const int k = BinOf(Centroid(b)[axis] - cmn[axis], scale);
                bins[k].mn = glm::min(bins[k].mn, b.min);
                bins[k].mx = glm::max(bins[k].mx, b.max);
                ++bins[k].n;
            }
            float rightArea[kBins];
            std::uint32_t rightCount[kBins];
            Vec3 rmn(kNoHit), rmx(-kNoHit);
            std::uint32_t rn = 0;
            // Swept from the right first: entry k covers bins k to 11. The left sweep below can
            // then price a split after bin k with entry k + 1, without looking at the items again.
            for (int k = kBins - 1; k > 0; --k) {
                rmn = glm::min(rmn, bins[k].mn);
                rmx = glm::max(rmx, bins[k].mx);
                rn += bins[k].n;
                rightArea[k] = Area(rmn, rmx);
                rightCount[k] = rn;
            }
            Vec3 lmn(kNoHit), lmx(-kNoHit);
            std::uint32_t ln = 0;
            for (int k = 0; k < kBins - 1; ++k) {
                lmn = glm::min(lmn, bins[k].mn);
                lmx = glm::max(lmx, bins[k].mx);
                ln += bins[k].n;
                // A split with nothing on one side divides nothing.
                if (ln == 0 || rightCount[k + 1] == 0) continue;
                // Area stands for the chance that a query enters a side, count for the tests it
                // costs there.
                const float cost = Area(lmn, lmx) * float(ln) + rightArea[k + 1] * float(rightCount[k + 1]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = axis;
                    bestBin = k;
                }
            }
        }
    }

    std::uint32_t mid;
    if (bestAxis >= 0) {
        const float leafCost = Area(mn, mx) * float(count);
        // Splitting must save more than one visit to this node. With area 10 and 4 items a leaf
        // costs 40: a split of cost 32 comes to 42 and is refused, one of 28 comes to 38 and is
        // made. Ranges over kMaxLeafSize are split whatever the cost.
        if (count <= kMaxLeafSize && bestCost + Area(mn, mx) >= leafCost) return makeLeaf();
        const float scale = kBins / cext[bestAxis];
        auto* first = _items.data() + begin;
        // Must use the same scale and bins as the pricing above, or the sides would not hold the
        // items that were counted.
        auto* split = std::partition(first, _items.data() + end, [&](std::uint32_t it) {
            return BinOf(Centroid(shapes[it].bounds)[bestAxis] - cmn[bestAxis], scale) <= bestBin;
        });
        mid = static_cast<std::uint32_t>(split - _items.data());
    } else {
        // All centroids coincide, or the tree is deep: halve by count on the widest axis.
        if (cext.x <= 0 && cext.y <= 0 && cext.z <= 0 && count <= kMaxLeafSize) return makeLeaf();
        const int axis = cext.x >= cext.y && cext.x >= cext.z ? 0 : (cext.y >= cext.z ? 1 : 2);
        mid = begin + count / 2;
        // Puts only the median in place, which is cheaper than sorting. Equal centroids are
        // ordered by item number, so coinciding items still divide in a fixed way.
        std::nth_element(_items.begin() + begin, _items.begin() + mid, _items.begin() + end,
                         [&](std::uint32_t a, std::uint32_t b) {
                             const float ca = Centroid(shapes[a].bounds)[axis];
                             const float cb = Centroid(shapes[b].bounds)[axis];
                             return ca < cb || (ca == cb && a < b);
                         });
    }
    // An empty side would pass the whole range on to the other child, so such a split is replaced
    // by halves.
    if (mid == begin || mid == end) mid = begin + count / 2;

    // Both children are added before either is built: the right one is then always at left + 1,
    // and both come after their parent, as Refit needs. Nodes are reached by index, since
    // references would not survive the vector growing.
    const auto left = static_cast<std::uint32_t>(_nodes.size());
    _nodes.push_back({});
    _nodes.push_back({});
    _nodes[node].first = left;
    _nodes[node].count = 0;
    BuildRange(left, begin, mid, depth + 1, shapes);
    BuildRange(left + 1, mid, end, depth + 1, shapes);
}

// Updates the boxes but leaves the tree's structure as built. The result is the summed area of the
// inner nodes, which grows as shapes drift away from their neighbours in the tree; an empty tree
// gives 0.
float Bvh::Refit(const std::vector<QueryShape>& shapes) {
    // Children always come after their parent, so one backward pass sees them first.
    float cost = 0;
    // The decrement sits in the test so that the unsigned index reaches 0 without wrapping.
    for (std::size_t i = _nodes.size(); i-- > 0;) {
        Node& n = _nodes[i];
        Vec3 mn(kNoHit), mx(-kNoHit);
        if (n.count) {
            for (std::uint32_t k = 0; k < n.count; ++k) {
                const Aabb& b = shapes[_items[n.first + k]].bounds;
                mn = glm::min(mn, b.min);
                mx = glm::max(mx, b.max);
            }
        } else {
            const Node& l = _nodes[n.first];
            const Node& r = _nodes[n.first + 1];
            mn = glm::min(l.min, r.min);
            mx = glm::max(l.max, r.max);
            cost += Area(mn, mx);
        }
        n.min = mn;
        n.max = mx;
    }
    return cost;
}

// ---------------------------------------------------------------- grid

namespace {
// Needs at least one value and reorders v. The position is rounded down: of 11 values, 0.5 takes
// index 5 and 0.99 index 9.
float Percentile(std::vector<float>& v, double q) {
    const auto k = static_cast<std::size_t>(q * double(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}
}  // namespace

// Sorts out items in turn: too few, too large, then too far out. What is refused at each step goes
// to rest, so every item ends either there or in the cells.
void Grid::Build(const std::vector<std::uint32_t>& items, const std::vector<QueryShape>& shapes,
                 std::vector<std::uint32_t>& rest) {
    _nx = _nz = 0;
    _start.clear();
    _items.clear();
    _head.clear();
    _nodes.clear();
    _freeNodes.clear();
    // Clears only the entries in use, and so has to run before _moving is emptied.
    for (std::uint32_t i : _moving) _filing[i] = Filing{};
    _moving.clear();
    _fixedMinY = _min.y = kNoHit;
    _fixedMaxY = _max.y = -kNoHit;
    constexpr std::size_t kMinItems = 8;  // fewer: the tree alone does as well
    if (items.size() < kMinItems) {
        rest.insert(rest.end(), items.begin(), items.end());
        return;
    }
    auto footprint = [&](std::uint32_t i) {
        const Aabb& b = shapes[i].bounds;
        return (b.max.x - b.min.x) * (b.max.z - b.min.z);
    };
    std::vector<float> values;
    values.reserve(items.size());
    for (std::uint32_t i : items) values.push_back(footprint(i));
    // Large means over 64 times the median footprint, as it would fill many cells: with a median
    // of 1, anything over 8 by 8. The floor keeps the limit above 0 when most items are flat.
    const float large = 64 * std::max(Percentile(values, 0.5), 1e-4f);

    // The extent of the bulk: a few strays far out would stretch every cell.
    std::vector<std::uint32_t> bulk;
    bulk.reserve(items.size());
    for (std::uint32_t i : items) {
        // Written as a negation so that a footprint that is not a number goes to rest too.
        if (!(footprint(i) <= large))
            rest.push_back(i);
        else
            bulk.push_back(i);
    }
    if (bulk.size() < kMinItems) {
        rest.insert(rest.end(), bulk.begin(), bulk.end());
        return;
    }
    float lo[2], hi[2];
    for (int a = 0; a < 2; ++a) {
        const int axis = a == 0 ? 0 : 2;
        float actualLo = kNoHit, actualHi = -kNoHit;
        values.clear();
        for (std::uint32_t i : bulk) {
            values.push_back(shapes[i].bounds.min[axis]);
            actualLo = std::min(actualLo, shapes[i].bounds.min[axis]);
            actualHi = std::max(actualHi, shapes[i].bounds.max[axis]);
        }
        const float p1 = Percentile(values, 0.01);
        values.clear();
        for (std::uint32_t i : bulk) values.push_back(shapes[i].bounds.max[axis]);
        const float p99 = Percentile(values, 0.99);
        const float slack = 0.25f * std::max(p99 - p1, 0.0f);
        // The percentiles are widened by a quarter of their span, but not past the real ends. With
        // 0 and 100 as percentiles and one stray at 1000, the upper limit is 125 and the stray
        // goes to rest.
        lo[a] = std::max(actualLo, p1 - slack);
        hi[a] = std::min(actualHi, p99 + slack);
    }
    std::vector<std::uint32_t> inside;
    for (std::uint32_t i : bulk) {
        const Aabb& b = shapes[i].bounds;
        if (b.min.x < lo[0] || b.max.x > hi[0] || b.min.z < lo[1] || b.max.z > hi[1])
            rest.push_back(i);
        else
            inside.push_back(i);
    }
    // The items refused earlier are in rest already, so only these are added.
    if (inside.size() < kMinItems) {
        rest.insert(rest.end(), inside.begin(), inside.end());
        return;
    }

    // About one item per cell.
    const float w = std::max(hi[0] - lo[0], 1e-3f), h = std::max(hi[1] - lo[1], 1e-3f);
    // 200 items on 100 by 50 give cells of 5, in 20 columns and 10 rows.
    float cell = std::sqrt(w * h / float(inside.size()));
    constexpr int kMaxCells = 512;
    auto count = [&](float extent) {
        const float n = std::ceil(extent / cell);
        return n >= 1 ? static_cast<int>(std::min(n, float(kMaxCells))) : 1;
    };
    _nx = count(w);
    _nz = count(h);
    // Cells are square, so the larger size is taken to cover both directions. When the cap cuts
    // 1000 columns of size 1 to 512, the cell grows to about 1.95.
    cell = std::max(w / float(_nx), h / float(_nz));
    _cell = cell;
    _invCell = 1.0f / cell;
    _min.x = lo[0];
    _min.z = lo[1];
    _max.x = lo[0] + cell * float(_nx);
    _max.z = lo[1] + cell * float(_nz);

    // The static items, each in every cell its box touches: counted, then placed.
    const std::size_t cells = static_cast<std::size_t>(_nx) * static_cast<std::size_t>(_nz);
    // Counts go one place up, so the running sum turns them into starts: counts 2, 0, 3 become 0,
    // 2, 2, 5, and the last cell owns items 2 to 4. The extra entry closes the last cell.
    _start.assign(cells + 1, 0);
    for (std::uint32_t i : inside) {
        const Aabb& b = shapes[i].bounds;
        _fixedMinY = std::min(_fixedMinY, b.min.y);
        _fixedMaxY = std::max(_fixedMaxY, b.max.y);
        const Range r = CellsOf(b);
        for (int z = r.z0; z <= r.z1; ++z)
            for (int x = r.x0; x <= r.x1; ++x) ++_start[static_cast<std::size_t>(z * _nx + x) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) _start[c + 1] += _start[c];
    _items.resize(_start[cells]);
    // A copy of the starts that advances as cells fill; _start itself must stay as it is for
    // lookups.
    std::vector<std::uint32_t> fill(_start.begin(), _start.end() - 1);
    for (std::uint32_t i : inside) {
        const Range r = CellsOf(shapes[i].bounds);
        for (int z = r.z0; z <= r.z1; ++z)
            for (int x = r.x0; x <= r.x1; ++x) _items[fill[static_cast<std::size_t>(z * _nx + x)]++] = i;
    }
    // Moving items hang in a linked list per cell, so filing one does not shift the packed static
    // items.
    _head.assign(cells, kNone);
    _min.y = _fixedMinY;
    _max.y = _fixedMaxY;
}

Grid::Range Grid::CellsOf(const Aabb& b) const {
    // Widened a little, so that rounding in the walk never misses a cell.
    const float pad =
        0.01f + 1e-5f * std::max({std::abs(b.min.x), std::abs(b.max.x), std::abs(b.min.z), std::abs(b.max.z)});
    return {CellIndex((b.min.x - pad - _min.x) * _invCell, _nx), CellIndex((b.max.x + pad - _min.x) * _invCell, _nx),
            CellIndex((b.min.z - pad - _min.z) * _invCell, _nz), CellIndex((b.max.z + pad - _min.z) * _invCell, _nz)};
}

// True means the grid holds the item. On false it has also been taken out of any cells it was in,
// and the caller has to keep it elsewhere.
bool Grid::Place(std::uint32_t item, const Aabb& box) {
    if (!_nx || !Inside(box)) {
        Remove(item);
        return false;
    }
    if (item >= _filing.size()) _filing.resize(item + 1);
    Filing& f = _filing[item];
    const Range r = CellsOf(box);
    // A move within the same cells needs no relinking.
    if (f.filed && f.cells == r) return true;
    if (f.filed) Unfile(item);
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) {
            std::uint32_t n;
            // Nodes given back by Unfile are used first, so items that keep moving do not make the
            // pool grow without end.
            if (!_freeNodes.empty()) {
                n = _freeNodes.back();
                _freeNodes.pop_back();
            } else {
                n = static_cast<std::uint32_t>(_nodes.size());
                _nodes.push_back({});
            }
            std::uint32_t& head = _head[static_cast<std::size_t>(z * _nx + x)];
            _nodes[n] = {item, head};
            head = n;
        }
    f.cells = r;
    // An item that only changed cells is still in _moving and must not be listed twice.
    if (!f.filed) {
        f.filed = true;
        f.listed = static_cast<std::uint32_t>(_moving.size());
        _moving.push_back(item);
    }
    return true;
}

// Unlinks the item from the cells it was filed in, so f.cells must still hold the old range when
// this runs. The filed mark and the place in _moving stay, for Place to reuse or Remove to clear.
void Grid::Unfile(std::uint32_t item) {
    const Range r = _filing[item].cells;
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) {
            // Following the link rather than the node lets the head and later entries be unlinked
            // in the same way.
            std::uint32_t* link = &_head[static_cast<std::size_t>(z * _nx + x)];
            while (*link != kNone && _nodes[*link].item != item) link = &_nodes[*link].next;
            if (*link == kNone) continue;
            const std::uint32_t n = *link;
            *link = _nodes[n].next;
            _freeNodes.push_back(n);
        }
}

void Grid::Remove(std::uint32_t item) {
    if (!Holds(item)) return;
    Unfile(item);
    Filing& f = _filing[item];
    // The last item fills the gap: removing 4 from [4, 7, 9] leaves [9, 7], and 9 is now listed at
    // 0.
    const std::uint32_t last = _moving.back();
    _moving[f.listed] = last;
    _filing[last].listed = f.listed;
    _moving.pop_back();
    // Cleared last, because an item that is itself the last one has just had its own entry written
    // above.
    f = Filing{};
}

// Starts from the static limits each time, so the height range shrinks again when a moving item
// comes down. Place and Remove do not touch the heights, so this has to follow them.
void Grid::UpdateHeights(const std::vector<QueryShape>& shapes) {
    _min.y = _fixedMinY;
    _max.y = _fixedMaxY;
    for (std::uint32_t i : _moving) {
        _min.y = std::min(_min.y, shapes[i].bounds.min.y);
        _max.y = std::max(_max.y, shapes[i].bounds.max.y);
    }
}

}  // namespace engine::physics_detail
