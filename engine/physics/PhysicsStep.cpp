// The frame: pushing game code's moves, the fixed steps, writing bodies back, and
// trigger events; the pair filter and near callback the steps use.
#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

bool SameBody(const Record* a, const Record* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    auto below = [](const Record* part, const Record* body) {
        return body->rigidbody && !part->rigidbody &&
               part->object->GetTransform().IsChildOf(body->object->GetTransform());
    };
    return below(a, b) || below(b, a);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // A trigger keeps pairs with what may report to it, so that the check after the
    // step tests only what overlaps it; the solver never sees them (NearCallback).
    if (!a->hasContactResponse() || !b->hasContactResponse()) return TriggerMayReport(*a, *b);
    return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
}

// What a trigger reports, less the hierarchy test (made every check): objects of a
// body on either side; two static colliders never report, nor a body's placeholder.
bool TriggerMayReport(const btCollisionObject& a, const btCollisionObject& b) {
    const auto* ra = static_cast<const Record*>(a.getUserPointer());
    const auto* rb = static_cast<const Record*>(b.getUserPointer());
    if (!ra || !rb || ra == rb) return false;
    if (a.getUserIndex() == kPlaceholderBody || b.getUserIndex() == kPlaceholderBody) return false;
    return ra->rigidbody || rb->rigidbody;
}

// A body never collides with the static colliders below it (a character's weapon).
// Checked every step, not when the pair appears: parenting changes without a move.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;  // a trigger's pair: UpdateTriggers
    // Bullet passes over a pair with neither end awake (the resting dead on the
    // ground): so do we, before walking the hierarchy for it.
    if (!a->isActive() && !b->isActive()) return;
    if (SameBody(static_cast<const Record*>(a->getUserPointer()), static_cast<const Record*>(b->getUserPointer()))) {
        if (pair.m_algorithm) {  // contacts from before they were joined
            thread_local btManifoldArray manifolds;  // no allocation per step
            manifolds.resize(0);
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// ---------------------------------------------------------------- frame

void Impl::Scan() {
    // Only the objects whose transform may have moved since the last scan: a town of
    // static colliders and the resting dead cost nothing here. A copy, as rebuilding
    // a record may look at others.
    world.TakeWatchedMoves(scratchMoved);
    Vec3 p, s;
    Quat q;
    for (SceneObject* o : scratchMoved) {
        const auto it = recordOf.find(o);
        if (it == recordOf.end()) continue;  // no longer mirrored
        Record& r = *it->second;
        if (r.dormant) continue;
        if (r.object->Layer() != r.layer) UpdateFilters(r);
        ReadPose(r, p, q, s);
        if (p == r.position && q == r.rotation && s == r.scale) continue;
        if (!r.rigidbody) r.moves = true;
        if (s != r.scale) {
            TearDown(r);
            Build(r);  // shapes change size
            continue;
        }
        r.position = p;
        r.rotation = q;
        PlaceParts(r, true);
    }
}

void Impl::SyncForQuery() {
    if (world.WatchedChangeCount() == seenChanges) return;
    // In a frame, the first query after the physics step pushes what game code moved
    // since; later moves wait for the next step, so a frame of moves and sight lines
    // pays for one scan, not one per query. Between frames every query sees every move.
    if (world.InFrame()) {
        if (queriedSinceStep) return;
        queriedSinceStep = true;
    }
    Scan();
    seenChanges = world.WatchedChangeCount();
}

void Impl::WriteBack() {
    // The simulation's own list of bodies that can move, not every record: static
    // colliders and dormant limbs have nothing to write.
    const btAlignedObjectArray<btRigidBody*>& bodies = dynamics->getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        const btRigidBody* body = bodies[i];
        if (body->isKinematicObject()) continue;
        Record& r = *static_cast<Record*>(body->getUserPointer());
        // A body asleep since its last write has not moved: only waking moves it.
        const bool asleep = !body->isActive();
        if (!asleep)
            r.asleepSince = kNever;
        else if (r.asleepSince == kNever)
            r.asleepSince = stepCount;
        if (asleep && r.restWritten) continue;
        r.restWritten = asleep;
        const btTransform& t = body->getWorldTransform();
        const Vec3 p = FromBt(t.getOrigin());
        const Quat q = FromBt(t.getRotation());
        // Compared with what the simulation said last time, not with what the transform
        // made of it (it renormalises): a body at rest is not written again.
        if (p == r.simulatedPosition && q == r.simulatedRotation) continue;
        r.simulatedPosition = p;
        r.simulatedRotation = q;
        broadphaseBoxesStale = true;
        Transform& tr = r.object->GetTransform();
        tr.SetPositionAndRotation(p, q);
        // Cache what the transform holds (it renormalises), so the next scan sees no move.
        ReadPose(r, r.position, r.rotation, r.scale);
        PlaceParts(r, false);
    }
}

void Impl::Step(float dt) {
    Scan();
    seenChanges = world.WatchedChangeCount();
    queriedSinceStep = false;
    const double fixed = settings.fixedTimeStep;
    accumulator += std::max(0.0f, dt);
    int steps = static_cast<int>(std::floor(accumulator / fixed + 1e-6));
    if (steps > settings.maxSubSteps) {
        steps = settings.maxSubSteps;
        accumulator = 0;
    } else {
        accumulator = std::max(0.0, accumulator - steps * fixed);
    }
    if (steps <= 0) return;
    for (int i = 0; i < steps; ++i) {
        dynamics->stepSimulation(static_cast<btScalar>(fixed), 0, static_cast<btScalar>(fixed));
        ++stepCount;
        ThawNearAwake();
    }
    WriteBack();
    FreezeResting();
    Scan();  // objects carried by the bodies just written back
    seenChanges = world.WatchedChangeCount();
    UpdateTriggers();
}

namespace {

// What one trigger touches, from exact contact points only: the closest-point test
// also reports shapes a few millimetres apart, with a positive distance.
struct TriggerContacts : btCollisionWorld::ContactResultCallback {
    TriggerContacts(const Impl& impl, const btCollisionObject& self, Collider& trigger,
                    std::vector<std::pair<Collider*, Collider*>>& out)
        : impl(impl), self(self), trigger(trigger), selfRecord(static_cast<const Record*>(self.getUserPointer())),
          out(out) {
        m_collisionFilterGroup = self.getBroadphaseHandle()->m_collisionFilterGroup;
        m_collisionFilterMask = self.getBroadphaseHandle()->m_collisionFilterMask;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return TriggerMayReport(self, *o) &&
               !SameBody(static_cast<const Record*>(o->getUserPointer()), selfRecord);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        const bool selfFirst = w0->getCollisionObject() == &self;
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        if (Collider* c = impl.ColliderOf(other, selfFirst ? index1 : index0)) out.emplace_back(&trigger, c);
        return 0;
    }

    const Impl& impl;
    const btCollisionObject& self;
    Collider& trigger;
    const Record* selfRecord;
    std::vector<std::pair<Collider*, Collider*>>& out;
};

}  // namespace

void Impl::UpdateTriggers() {
    if (triggerSlots.empty() && touching.empty()) return;
    std::vector<std::pair<Collider*, Collider*>>& found = scratchFound;
    found.clear();
    // Each trigger is tested exactly against its broadphase partners only: a weapon
    // lying in the street with nobody near costs a lookup. The pairs come from the
    // step, so a body the simulation moves is met as its box stood at the step's start
    // (game code's moves are pushed before it): at worst a step late.
    for (const std::uint32_t slot : triggerSlots) {
        Slot& s = slots[slot];
        if (!s.collider || !s.object || !s.collider->IsTrigger()) continue;
        const btBroadphaseProxy* proxy = s.object->getBroadphaseHandle();
        if (!proxy) continue;
        std::vector<btCollisionObject*>& partners = scratchPartners;
        partners.clear();
        pairCache->ForEachPartner(proxy, [&partners](btBroadphaseProxy* p) {
            partners.push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        });
        if (partners.empty()) continue;
        TriggerContacts cb(*this, *s.object, *s.collider, found);
        for (btCollisionObject* other : partners) {
            // Unmoved since last frame: what it found then (filters, layers and the
            // colliders themselves cannot have changed, or the memos would be gone).
            TriggerMemo& memo = triggerMemos[{s.object.get(), other}];
            if (memo.frame == triggerFrame && memo.trigger == s.object->getWorldTransform() &&
                memo.other == other->getWorldTransform()) {
                found.insert(found.end(), memo.found.begin(), memo.found.end());
                memo.frame = triggerFrame + 1;
                continue;
            }
            memo.trigger = s.object->getWorldTransform();
            memo.other = other->getWorldTransform();
            memo.frame = triggerFrame + 1;
            const std::size_t before = found.size();
            if (cb.needsCollision(other->getBroadphaseHandle())) dynamics->contactPairTest(s.object.get(), other, cb);
            const bool same = memo.found.size() == found.size() - before &&
                              std::equal(memo.found.begin(), memo.found.end(), found.begin() + static_cast<std::ptrdiff_t>(before));
            if (!same) {
                triggerContactsChanged = true;
                memo.found.assign(found.begin() + static_cast<std::ptrdiff_t>(before), found.end());
            }
        }
    }
    // Pairs not met this frame are forgotten.
    ++triggerFrame;
    std::erase_if(triggerMemos, [this](const auto& e) {
        if (e.second.frame == triggerFrame) return false;
        if (!e.second.found.empty()) triggerContactsChanged = true;
        return true;
    });
    // Every contact as it was: no enter or exit to deliver, and the sorting and
    // comparing below (hundreds of coins and weapons beside the dead) can wait.
    if (!triggerContactsChanged) return;
    triggerContactsChanged = false;
    std::vector<TouchingPair>& now = scratchNow;
    now.clear();
    for (auto [a, b] : found) {
        if (b->_serial < a->_serial) std::swap(a, b);
        now.push_back({{a->_serial, b->_serial}, a, b});
    }
    auto byKey = [](const TouchingPair& x, const TouchingPair& y) { return x.key < y.key; };
    std::sort(now.begin(), now.end(), byKey);
    now.erase(std::unique(now.begin(), now.end(), [](const auto& x, const auto& y) { return x.key == y.key; }),
              now.end());

    // Handlers may disable, destroy or create colliders: every event is checked against
    // the state as it is when its turn comes.
    std::vector<PairKey>& ended = scratchEnded;
    ended.clear();
    for (const auto& [key, pair] : touching)
        if (!std::binary_search(now.begin(), now.end(), TouchingPair{key, nullptr, nullptr}, byKey))
            ended.push_back(key);
    for (const PairKey& key : ended) {
        auto it = touching.find(key);
        if (it == touching.end()) continue;
        const TouchingPair p = it->second;
        touching.erase(it);
        DeliverTrigger(*p.low, *p.high, false);
    }
    for (const TouchingPair& p : now) {
        if (touching.count(p.key)) continue;
        if (p.low->_physics != this || p.high->_physics != this) continue;  // went away meanwhile
        touching.emplace(p.key, p);
        DeliverTrigger(*p.low, *p.high, true);
    }
}

void Impl::DeliverTrigger(Collider& a, Collider& b, bool enter) {
    auto deliver = [enter](SceneObject& o, Collider& other) {
        const auto& comps = o.Components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (!c->IsActiveAndEnabled()) continue;
            if (enter)
                c->OnTriggerEnter(other);
            else
                c->OnTriggerExit(other);
        }
    };
    deliver(a.Object(), b);
    deliver(b.Object(), a);
}

}  // namespace engine::physics_detail
