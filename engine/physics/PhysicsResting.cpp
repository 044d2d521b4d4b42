// Bodies at rest for good. An island of bodies asleep for a second (a dead character's
// limbs, a helmet in the gutter, a crate) is frozen: each body becomes a static object
// of the simulation, so the step's islands, pairs and solver no longer count it and
// the level's colliders make no pairs with it, yet other bodies still land on it and
// queries still hit it. Its joints' constraints are parked, kept whole.
//
// A frozen group thaws, all of it, when anything would have woken it asleep: a force,
// impulse or velocity set on one of its bodies, game code moving one, its support
// moving or going (anything whose box overlaps a collider that moves, changes layer or
// leaves), a change to one of its bodies or joints. An awake body whose box reaches a
// frozen one thaws it still asleep: as for any sleeping body, only a contact wakes it.
// That comes a step late for a body arriving fast, which meets a frozen body as a wall
// for one step. A kinematic body makes no pairs with static objects: it passes through
// frozen ones.
#include <algorithm>

#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

namespace {
constexpr float kFreezeAfterSeconds = 1.0f;  // asleep this long, an island freezes
constexpr float kMinMass = 1e-4f;            // as in PhysicsRecords.cpp
}  // namespace

void Impl::FreezeResting() {
    const auto restSteps = static_cast<std::uint64_t>(kFreezeAfterSeconds / settings.fixedTimeStep + 0.5f);
    // Every body of an island must have slept long enough: islands sleep and wake
    // whole, but a body pushed between steps is awake among sleeping island mates.
    std::vector<RestCandidate>& all = scratchResting;
    all.clear();
    bool any = false;
    const btAlignedObjectArray<btRigidBody*>& bodies = dynamics->getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        const btRigidBody* body = bodies[i];
        if (body->isKinematicObject()) continue;
        auto* r = static_cast<Record*>(body->getUserPointer());
        const bool rested = !body->isActive() && r->asleepSince != kNever && stepCount - r->asleepSince >= restSteps;
        any |= rested;
        all.push_back({body->getIslandTag(), rested, r});
    }
    if (!any) return;
    // Islands in the order of their first body, bodies in the simulation's order.
    std::stable_sort(all.begin(), all.end(), [](const RestCandidate& a, const RestCandidate& b) {
        return a.island < b.island;
    });
    for (std::size_t begin = 0; begin < all.size();) {
        std::size_t end = begin;
        bool rested = true;
        for (; end < all.size() && all[end].island == all[begin].island; ++end) rested &= all[end].rested;
        if (rested) {
            const std::uint32_t group = ++lastFrozenGroup;
            std::vector<Record*>& members = frozenGroups[group];
            for (std::size_t i = begin; i < end; ++i) {
                FreezeBody(*all[i].record, group);
                members.push_back(all[i].record);
            }
        }
        begin = end;
    }
}

void Impl::FreezeBody(Record& r, std::uint32_t group) {
    if (auto it = jointsAt.find(r.object); it != jointsAt.end())
        for (JointLink* l : it->second)
            if (l->constraint && !l->parked) {
                dynamics->removeConstraint(l->constraint.get());
                l->parked = true;
            }
    btRigidBody& body = *r.body;
    dynamics->removeRigidBody(&body);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    body.setMassProps(0, btVector3(0, 0, 0));
    body.updateInertiaTensor();
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    const bool solid = body.getUserIndex() == kBodyObject;
    const auto [filterGroup, mask] = FilterOf(r.layer);
    dynamics->addRigidBody(&body, solid ? filterGroup : 0, solid ? mask : 0);  // asleep, as static objects are
    r.frozenGroup = group;
}

void Impl::ThawBody(Record& r) {
    r.frozenGroup = 0;
    btRigidBody& body = *r.body;
    dynamics->removeRigidBody(&body);
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    const btScalar mass = std::max(r.rigidbody->Mass(), kMinMass);
    body.getCollisionShape()->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    body.setInterpolationWorldTransform(body.getWorldTransform());
    const bool solid = body.getUserIndex() == kBodyObject;
    const auto [filterGroup, mask] = FilterOf(r.layer);
    dynamics->addRigidBody(&body, solid ? filterGroup : 0, solid ? mask : 0);
    ApplyBodyProperties(r);  // what changed while it was frozen
    r.asleepSince = stepCount;
}

void Impl::Thaw(Record& r, bool wake) {
    auto it = frozenGroups.find(r.frozenGroup);
    if (it == frozenGroups.end()) return;
    const std::vector<Record*> members = std::move(it->second);
    frozenGroups.erase(it);
    for (Record* m : members) ThawBody(*m);
    for (Record* m : members) {
        if (auto j = jointsAt.find(m->object); j != jointsAt.end())
            for (JointLink* l : j->second) {
                if (!l->parked) continue;
                const auto* a = static_cast<const Record*>(l->constraint->getRigidBodyA().getUserPointer());
                const auto* b = static_cast<const Record*>(l->constraint->getRigidBodyB().getUserPointer());
                if (a->frozenGroup || b->frozenGroup) continue;  // its other end rests on
                dynamics->addConstraint(l->constraint.get(), true);
                l->parked = false;
            }
        if (wake) {
            m->body->activate(true);
        } else {
            m->body->forceActivationState(ISLAND_SLEEPING);
        }
    }
}

void Impl::ThawNearAwake() {
    if (frozenGroups.empty()) return;
    std::vector<Record*>& thaw = scratchThaw;
    thaw.clear();
    const btAlignedObjectArray<btRigidBody*>& bodies = dynamics->getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        const btRigidBody* body = bodies[i];
        if (!body->isActive() || body->isKinematicObject()) continue;
        pairCache->ForEachPartner(body->getBroadphaseHandle(), [&thaw](btBroadphaseProxy* p) {
            const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
            auto* r = static_cast<Record*>(o->getUserPointer());
            if (r && r->frozenGroup && o == r->body.get()) thaw.push_back(r);
        });
    }
    // Thawing changes the pairs the walk above read: after it.
    for (Record* r : thaw) Thaw(*r, false);
}

btRigidBody* Impl::PushableBody(Record* r) {
    if (!r || !r->body || !r->Dynamic()) return nullptr;
    if (r->frozenGroup) Thaw(*r, true);
    return r->body.get();
}

}  // namespace engine::physics_detail
