// Scene queries. The fast path walks a grid of exact shapes (laid out by the static
// colliders, with the colliders of bodies refiled over it as they move) and tests the
// few shapes the grid leaves (the ground, strays) beside it. The exhaustive path tests
// every shape with the same functions, so both agree bit for bit; the generic path
// goes through the simulation's collision world, for comparison.
#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace engine::physics_detail {

namespace {

constexpr float kGenericRayLimit = 1e4f;  // the generic path needs a finite end point

// The nearest hit so far. `t` starts at the ray's length and only shrinks; `slot` stays ~0 while
// nothing is hit. With `serial` at ~0, a first hit at exactly the full length still wins the tie
// against the empty start.
struct Best {
    float t;
    std::uint32_t serial = ~0u;
    std::uint32_t slot = ~0u;
    Vec3 normal{0};
};

bool Accept(const QueryShape& s, std::uint32_t mask, bool triggers) {
    if (s.trigger && !triggers) return false;
    return (mask & LayerBit(s.object->Layer())) != 0;
}

// Closest first; equal distances go to the earlier registered collider. The layer is
// read from the object (so a change counts at once), but only for a hit that would win.
void Consider(const QueryShape& s, std::uint32_t slot, const Vec3& o, const Vec3& d, const Vec3& invD,
              std::uint32_t mask, bool triggers, Best& best) {
    if (s.trigger && !triggers) return;
    float t;
    Vec3 n;
    // Passing best.t as the limit lets the shape test drop whatever lies behind the hit already
    // held.
    if (!RayShape(s, o, d, invD, best.t, t, n)) return;
    // The tie rule makes the answer independent of the order shapes are visited in. With serials 7
    // and 4 both hit at 3.0, 4 wins: it replaces 7 if it comes second, and 7 cannot replace it if
    // it comes first.
    if ((t < best.t || (t == best.t && s.serial < best.serial)) && Accept(s, mask, triggers)) {
        best.t = t;
        best.serial = s.serial;
        best.slot = slot;
        best.normal = n;
    }
}

}  // namespace

// Brings the fast path's structures up to date with `shapes`, doing as little as the changes
// allow: everything when a static shape changed, only the queued slots when bodies moved, nothing
// otherwise. Callers run SyncForQuery first, so that game code's latest moves are in `shapes` by
// now.
void Impl::EnsureTrees() {
    // New slots get the current stamp, which no later query uses until the counter wraps, so none
    // of them looks visited already. The places below are resized, not reset, because the old ones
    // still index bodyRestItems.
    if (visited.size() != shapes.size()) visited.assign(shapes.size(), queryStamp);
    if (bodyRestPlace.size() != shapes.size()) bodyRestPlace.resize(shapes.size(), ~0u);
    if (staticMembersChanged || staticMoved) {
        // The static shapes lay the cells out anew; every moving one is refiled.
        scratchItems.clear();
        for (std::uint32_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].live && !shapes[i].dynamic) scratchItems.push_back(i);
        scratchRest.clear();
        // Shapes the grid does not take come back in scratchRest and get a set of their own, which
        // each query searches beside the grid.
        grid.Build(scratchItems, shapes, scratchRest);
        staticRest.Build(scratchRest, shapes);
        staticMembersChanged = staticMoved = false;
        // Every place must be ~0 before the list is emptied: Refile below reads it to tell whether
        // a shape is in the list, and a stale one would index past its end.
        for (std::uint32_t i : bodyRestItems) bodyRestPlace[i] = ~0u;
        bodyRestItems.clear();
        // Set even if no body ends up outside the grid, since bodyRest would otherwise keep the
        // items of the old list.
        bodyRestMembersChanged = true;
        // The queue can be dropped, because the loop below refiles every live moving shape, queued
        // or not.
        for (std::uint32_t i : changedShapes) shapeQueued[i] = 0;
        changedShapes.clear();
        for (std::uint32_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].live && shapes[i].dynamic) Refile(i);
    } else if (!changedShapes.empty()) {
        for (std::uint32_t i : changedShapes) {
            shapeQueued[i] = 0;
            Refile(i);
        }
        changedShapes.clear();
    } else {
        // Nothing changed since the last query, so the heights and both sets still hold.
        return;
    }
    grid.UpdateHeights(shapes);
    // A refit keeps the set's members and follows their new bounds, so it will do only when none
    // joined or left. When both flags are set, the build covers the moves too.
    if (bodyRestMembersChanged)
        bodyRest.Build(bodyRestItems, shapes);
    else if (bodyRestMoved)
        bodyRest.Refit(shapes);
    bodyRestMembersChanged = bodyRestMoved = false;
}

// Files one shape where it belongs now: in the grid if its cells take it, otherwise in the list
// behind bodyRest, and in neither as a moving shape once it is dead or static. It only flags what
// happened to the list; EnsureTrees then rebuilds or refits the set once for all the shapes
// refiled.
void Impl::Refile(std::uint32_t i) {
    const QueryShape& q = shapes[i];
    const bool inRest = bodyRestPlace[i] != ~0u;
    const bool wanted = q.live && q.dynamic;  // otherwise it is gone, or static now
    bool inGrid = false;
    if (wanted)
        inGrid = grid.Place(i, q.bounds);
    else
        grid.Remove(i);
    const bool wantRest = wanted && !inGrid;
    if (wantRest && inRest) {
        bodyRestMoved = true;
    } else if (wantRest) {
        bodyRestPlace[i] = static_cast<std::uint32_t>(bodyRestItems.size());
        bodyRestItems.push_back(i);
        bodyRestMembersChanged = true;
    } else if (inRest) {
        // Removal moves the last item into the gap, so no other place changes. From {5, 8, 9},
        // taking out 5 puts 9 at index 0 and leaves {9, 8}. The place of `i` is cleared last: it
        // is still read for `last`, and when `i` is itself the last item the clearing must win.
        const std::uint32_t last = bodyRestItems.back();
        bodyRestItems[bodyRestPlace[i]] = last;
        bodyRestPlace[last] = bodyRestPlace[i];
        bodyRestItems.pop_back();
        bodyRestPlace[i] = ~0u;
        bodyRestMembersChanged = true;
    }
}

void Impl::RefreshBroadphaseBoxes() {
    if (!broadphaseBoxesStale) return;
    // The simulation's list of bodies that can move, not every record of the town.
    const btAlignedObjectArray<btRigidBody*>& bodies = dynamics->getNonStaticRigidBodies();
    // Kinematic bodies are passed over because the step does not move them; they go where their
    // object puts them.
    for (int i = 0; i < bodies.size(); ++i)
        if (!bodies[i]->isKinematicObject()) dynamics->updateSingleAabb(bodies[i]);
    broadphaseBoxesStale = false;
}

// Each query marks the shapes it tests with its own number, so the marks of earlier queries lapse
// without clearing the array. After a wrap the count restarts at 1, which leaves 0 free to mean
// "not visited".
std::uint32_t Impl::NextQueryStamp() {
    if (++queryStamp == 0) {  // wrapped: forget every old mark
        std::fill(visited.begin(), visited.end(), 0u);
        queryStamp = 1;
    }
    return queryStamp;
}

namespace {

// The generic path's ray callback: layer mask, triggers and the ignored sphere or
// capsule around the origin, as the exact path treats them.
struct GenericRay : btCollisionWorld::RayResultCallback {
    GenericRay(const Impl& impl, const Vec3& origin, std::uint32_t mask, bool triggers)
        : impl(impl), origin(origin), mask(mask), triggers(triggers) {
        // The default sub-simplex cast is off by millimetres on curved shapes.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* r = static_cast<const Record*>(o->getUserPointer());
        // A placeholder only carries the mass of a body without solid colliders, so there is
        // nothing to hit.
        if (!r || o->getUserIndex() == kPlaceholderBody) return false;
        if (!(mask & LayerBit(r->object->Layer()))) return false;
        // Only objects with a slot of their own can be triggers; a body's compound holds solid
        // colliders alone and needs no such check.
        if (o->getUserIndex() >= 0 && !triggers && impl.shapes[static_cast<std::size_t>(o->getUserIndex())].trigger)
            return false;
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound, Bullet passes the index of the child hit in m_triangleIndex. An object
        // with a single shape has no such info, hence -1.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = impl.ColliderOf(r.m_collisionObject, child);
        if (!c) return m_closestHitFraction;
        const QueryShape& s = impl.shapes[Impl::SlotOf(*c)];
        // Boxes around the origin were answered by GenericInside before the ray was cast, so this
        // drops spheres and capsules. Returning the old fraction leaves the ray at its length, and
        // shapes behind them can still be hit.
        if (ContainsPoint(s, origin)) return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction || (r.m_hitFraction == m_closestHitFraction && s.serial < serial)) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            serial = s.serial;
            hit = c;
            // A normal in the object's own axes is only rotated into the world; its position plays
            // no part.
            normal = normalInWorldSpace ? FromBt(r.m_hitNormalLocal)
                                        : FromBt(r.m_collisionObject->getWorldTransform().getBasis() *
                                                 r.m_hitNormalLocal);
        }
        return m_closestHitFraction;
    }

    const Impl& impl;
    Vec3 origin;
    std::uint32_t mask;
    bool triggers;
    Collider* hit = nullptr;
    std::uint32_t serial = ~0u;
    Vec3 normal{0};
};

// Boxes around a point, found through the simulation's broadphase.
struct GenericInside : btBroadphaseAabbCallback {
    GenericInside(const Impl& impl, const Vec3& p, std::uint32_t mask, bool triggers)
        : impl(impl), p(p), mask(mask), triggers(triggers) {}

    // The broadphase only offers objects whose bounding box holds the point; ContainsPoint decides
    // on the real shape. The search goes on after a find, because the earliest registered box wins
    // and not the first one met.
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* r = static_cast<const Record*>(o->getUserPointer());
        if (!r) return true;
        auto test = [&](std::size_t slot) {
            const QueryShape& s = impl.shapes[slot];
            if (s.kind != ShapeKind::Box || !Accept(s, mask, triggers) || !ContainsPoint(s, p)) return;
            if (s.serial < serial) {
                serial = s.serial;
                hit = s.collider;
            }
        };
        // An object of its own stands for one slot, a body for all the children of its compound. A
        // placeholder matches neither branch and is passed over.
        if (o->getUserIndex() >= 0)
            test(static_cast<std::size_t>(o->getUserIndex()));
        else if (o->getUserIndex() == kBodyObject)
            for (std::uint32_t slot : r->children) test(slot);
        return true;
    }

    const Impl& impl;
    Vec3 p;
    std::uint32_t mask;
    bool triggers;
    Collider* hit = nullptr;
    std::uint32_t serial = ~0u;
};

// The generic path's overlap: contact points at distance <= 0 only.
struct GenericOverlap : btCollisionWorld::ContactResultCallback {
    GenericOverlap(const Impl& impl, const btCollisionObject& probe, std::uint32_t mask, bool triggers)
        : impl(impl), probe(probe), mask(mask), triggers(triggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* r = static_cast<const Record*>(o->getUserPointer());
        if (!r || o->getUserIndex() == kPlaceholderBody) return false;
        return (mask & LayerBit(r->object->Layer())) != 0;
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points where the shapes are close but still apart.
        if (cp.getDistance() > 0) return 0;
        // The probe may come as either side of the pair, and the child index has to be taken from
        // the same side as the other object.
        const bool probeFirst = w0->getCollisionObject() == &probe;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = impl.ColliderOf(other, probeFirst ? index1 : index0);
        // A collider is added once per contact point; OverlapSphere removes the repeats.
        if (c && (triggers || !c->IsTrigger())) found.push_back(c);
        return 0;
    }

    const Impl& impl;
    const btCollisionObject& probe;
    std::uint32_t mask;
    bool triggers;
    std::vector<Collider*> found;
};

}  // namespace

std::optional<RaycastHit> Impl::Raycast(QueryPath path, const Vec3& origin, const Vec3& direction,
                                        float maxDistance, std::uint32_t mask, bool triggers) {
    const float len = glm::length(direction);
    // Written as negations so that NaN fails too. A zero direction has no heading and is refused;
    // an infinite maxDistance is allowed.
    if (!(len > 0) || !(maxDistance >= 0) || !std::isfinite(len)) return std::nullopt;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return std::nullopt;
    // With a direction of length 1, every `t` below is a distance in world units.
    const Vec3 d = direction / len;
    SyncForQuery();

    if (path == QueryPath::Generic) {
        RefreshBroadphaseBoxes();
        GenericInside inside(*this, origin, mask, triggers);
        const btVector3 o = ToBt(origin);
        dynamics->getBroadphase()->aabbTest(o, o, inside);
        // A ray that starts inside a box hits it at once, at distance 0, with a normal pointing
        // back along the ray.
        if (inside.hit) return RaycastHit{inside.hit, origin, -d, 0};
        // A little past the end, since a hit exactly at the end point counts here.
        const float reach = std::min(maxDistance, kGenericRayLimit) * 1.001f + 1e-3f;
        GenericRay ray(*this, origin, mask, triggers);
        dynamics->rayTest(o, ToBt(origin + d * reach), ray);
        if (!ray.hit) return std::nullopt;
        // The fraction is of the lengthened ray, not of maxDistance. For a maxDistance of 10 the
        // reach is 10.011, so a fraction of 0.5 lies at 5.0055, while 0.9995 gives about 10.006
        // and is dropped as past the end.
        const float t = ray.m_closestHitFraction * reach;
        if (t > maxDistance) return std::nullopt;
        return RaycastHit{ray.hit, origin + d * t, glm::normalize(ray.normal), t};
    }

    Best best{maxDistance};
    const Vec3 invD = SafeInverse(d);
    if (path == QueryPath::Exhaustive) {
        for (std::uint32_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].live) Consider(shapes[i], i, origin, d, invD, mask, triggers, best);
    } else {
        EnsureTrees();
        const std::uint32_t stamp = NextQueryStamp();
        auto leaf = [&](std::uint32_t i) {
            // Marking before the tests is sound because best.t only shrinks: a shape turned down
            // once cannot win when another cell offers it again.
            if (visited[i] == stamp) return;
            visited[i] = stamp;
            const QueryShape& s = shapes[i];
            // Curved shapes cost more than their bounding box: try that first.
            if (s.kind != ShapeKind::Box && RayBox(origin, invD, best.t, s.bounds.min, s.bounds.max) == kNoHit)
                return;
            Consider(s, i, origin, d, invD, mask, triggers, best);
        };
        // `leaf` lowers best.t as it goes, so each structure starts from the nearest hit of those
        // before it. The order affects only the cost, since ties go by serial.
        staticRest.Ray(origin, invD, best.t, leaf);
        bodyRest.Ray(origin, invD, best.t, leaf);
        grid.Ray(origin, d, invD, best.t, leaf);
    }
    if (best.slot == ~0u) return std::nullopt;
    return RaycastHit{shapes[best.slot].collider, origin + d * best.t, best.normal, best.t};
}

void Impl::OverlapSphere(QueryPath path, const Vec3& center, float radius, std::uint32_t mask, bool triggers,
                         std::vector<Collider*>& out) {
    // Cleared before the checks, so a refused query leaves an empty list and not the last one's
    // colliders.
    out.clear();
    if (!(radius >= 0) || !std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) return;
    SyncForQuery();
    // The hits point into `shapes`, so no slot may be added from here until they are copied out at
    // the end.
    std::vector<const QueryShape*>& hits = scratchHits;
    hits.clear();
    if (path == QueryPath::Generic) {
        RefreshBroadphaseBoxes();
        // A radius of 0 is a valid query, but Bullet's sphere is given a small size to work with.
        btSphereShape sphere(std::max(radius, 1e-4f));
        btCollisionObject probe;
        probe.setCollisionShape(&sphere);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
        GenericOverlap cb(*this, probe, mask, triggers);
        dynamics->contactTest(&probe, cb);
        for (Collider* c : cb.found) hits.push_back(&shapes[Impl::SlotOf(*c)]);
    } else if (path == QueryPath::Exhaustive) {
        for (const QueryShape& s : shapes)
            if (s.live && Accept(s, mask, triggers) && SphereOverlaps(s, center, radius)) hits.push_back(&s);
    } else {
        EnsureTrees();
        const Aabb box{center - Vec3(radius), center + Vec3(radius)};
        const std::uint32_t stamp = NextQueryStamp();
        auto fn = [&](std::uint32_t i) {
            if (visited[i] == stamp) return;
            visited[i] = stamp;
            const QueryShape& s = shapes[i];
            const Aabb& b = s.bounds;
            // A grid cell can offer shapes that lie clear of the sphere's box, and this drops them
            // cheaply. Boxes that merely touch pass on to the exact test.
            if (b.min.x > box.max.x || b.max.x < box.min.x || b.min.y > box.max.y || b.max.y < box.min.y ||
                b.min.z > box.max.z || b.max.z < box.min.z)
                return;
            if (Accept(s, mask, triggers) && SphereOverlaps(s, center, radius)) hits.push_back(&s);
        };
        grid.Overlap(box, fn);
        staticRest.Overlap(box, fn);
        bodyRest.Overlap(box, fn);
    }
    // Registration order makes the result the same whatever order a path found its hits in. It
    // also brings repeats of a shape together, which std::unique needs in order to remove them.
    std::sort(hits.begin(), hits.end(), [](const QueryShape* a, const QueryShape* b) { return a->serial < b->serial; });
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    out.reserve(hits.size());
    for (const QueryShape* s : hits) out.push_back(s->collider);
}

}  // namespace engine::physics_detail
