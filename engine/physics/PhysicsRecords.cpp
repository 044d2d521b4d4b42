// Membership: the records of objects with colliders or a body, their Bullet objects
// and query shapes, dormant kinematic bodies, and the kinematic switch.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

namespace {

constexpr float kMinExtent = 1e-4f;  // degenerate sizes still make a valid shape
constexpr float kMinMass = 1e-4f;

// A size the simulation and the queries can work with: not-a-number and the tiny
// become kMinExtent, the enormous and infinity kMaxExtent.
float Extent(float v) { return v > kMinExtent ? std::min(v, kMaxExtent) : kMinExtent; }

struct Dims {
    ShapeKind kind;
    Vec3 half;  // as in QueryShape::half
};

Dims DimsOf(const Collider& c, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    switch (c.Shape()) {
        case ColliderShape::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            const Vec3 h = glm::abs(b.Size()) * s * 0.5f;
            return {ShapeKind::Box, Vec3(Extent(h.x), Extent(h.y), Extent(h.z))};
        }
        case ColliderShape::Sphere: {
            const auto& sp = static_cast<const SphereCollider&>(c);
            return {ShapeKind::Sphere, Vec3(Extent(std::abs(sp.Radius()) * std::max(s.x, std::max(s.y, s.z))), 0, 0)};
        }
        case ColliderShape::Capsule:
        default: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const float r = Extent(std::abs(cap.Radius()) * std::max(s.x, s.z));
            const float length = std::abs(cap.Height()) * s.y * 0.5f - r;
            const float halfSegment = length > 0 ? std::min(length, kMaxExtent) : 0.0f;
            return {ShapeKind::Capsule, Vec3(r, halfSegment, 0)};
        }
    }
}

std::unique_ptr<btCollisionShape> MakeShape(const Dims& d) {
    switch (d.kind) {
        case ShapeKind::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(d.half));
            // The constructor takes the default margin off the extents before it
            // shrinks the margin of small boxes; put the extents back to the size asked.
            const btScalar m = box->getMargin();
            box->setImplicitShapeDimensions(ToBt(d.half) - btVector3(m, m, m));
            return box;
        }
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(d.half.x);
        case ShapeKind::Capsule:
        default:
            if (d.half.y <= 0) return std::make_unique<btSphereShape>(d.half.x);
            return std::make_unique<btCapsuleShape>(d.half.x, 2 * d.half.y);
    }
}

btTransform PoseOf(const Record& r) { return btTransform(ToBt(r.rotation), ToBt(r.position)); }

// Colliders keep their number for life, so ties and event order follow creation order
// whatever was disabled and enabled since. Counted per World, whichever physics
// service it has at the time.
struct ColliderSerials {
    std::uint32_t next = 0;
};

}  // namespace

bool Record::Dynamic() const { return rigidbody && !rigidbody->IsKinematic(); }

void Impl::DetachAll() {
    detaching = true;
    for (auto& r : records) {
        TearDown(*r);
        Watch(*r, false);
        if (r->rigidbody) {
            r->rigidbody->_physics = nullptr;
            r->rigidbody->_record = nullptr;
        }
        for (Collider* c : r->colliders) c->_physics = nullptr;
    }
    for (auto& l : joints) {
        if (l->constraint) dynamics->removeConstraint(l->constraint.get());
        l->joint->_physics = nullptr;
        l->joint->_link = nullptr;
    }
    joints.clear();
    jointsAt.clear();
    looseJoints.clear();
    unlinkedJoints = 0;
    records.clear();
    recordOf.clear();
    slots.clear();
    shapes.clear();
    freeSlots.clear();
    changedShapes.clear();
    shapeQueued.clear();
    touching.clear();
    frozenGroups.clear();
    detaching = false;
}

std::pair<int, int> Impl::FilterOf(int layer) const {
    return {static_cast<int>(LayerBit(layer)), static_cast<int>(matrix[static_cast<std::size_t>(layer)])};
}

Collider* Impl::ColliderOf(const btCollisionObject* o, int childIndex) const {
    const auto* r = static_cast<const Record*>(o->getUserPointer());
    if (!r) return nullptr;
    const int index = o->getUserIndex();
    if (index >= 0) return slots[static_cast<std::size_t>(index)].collider;
    if (index == kBodyObject && childIndex >= 0 && static_cast<std::size_t>(childIndex) < r->children.size())
        return slots[r->children[static_cast<std::size_t>(childIndex)]].collider;
    return nullptr;
}

// ---------------------------------------------------------------- records

Record& Impl::RecordFor(SceneObject& o) {
    auto it = recordOf.find(&o);
    if (it != recordOf.end()) return *it->second;
    records.push_back(std::make_unique<Record>());
    Record& r = *records.back();
    r.object = &o;
    recordOf[&o] = &r;
    return r;
}

void Impl::DropRecordIfEmpty(Record& r) {
    if (!r.colliders.empty() || r.rigidbody) return;
    Watch(r, false);
    recordOf.erase(r.object);
    auto it = std::find_if(records.begin(), records.end(), [&](const auto& p) { return p.get() == &r; });
    records.erase(it);  // keeps registration order, so iteration stays reproducible
}

void Impl::Watch(Record& r, bool watch) {
    if (r.watched == watch) return;
    r.watched = watch;
    if (watch)
        r.object->GetTransform().AddWatcher();
    else
        r.object->GetTransform().RemoveWatcher();
}

bool Impl::NeedsBody(const Record& r) { return r.Dynamic() || !r.colliders.empty() || HasDynamicPartner(r); }

void Impl::ReadPose(const Record& r, Vec3& p, Quat& q, Vec3& s) const {
    const Transform& t = r.object->GetTransform();
    if (!t.Parent()) {  // a root's local pose is its world pose, and reading it is free
        p = t.LocalPosition();
        q = t.LocalRotation();
        s = t.LocalScale();
    } else {
        p = t.Position();
        q = t.Rotation();
        s = t.LossyScale();
    }
}

void Impl::WakeTouching(const btCollisionObject& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!proxy || detaching) return;
    std::vector<btCollisionObject*>& near = scratchNear;
    near.clear();
    if (o.isStaticObject()) {
        // Everything whose box overlaps its box: the pairs of a static object leave out
        // the frozen bodies, static themselves.
        struct Overlap : btBroadphaseAabbCallback {
            const btCollisionObject* self;
            std::vector<btCollisionObject*>* out;
            bool process(const btBroadphaseProxy* p) override {
                auto* c = static_cast<btCollisionObject*>(p->m_clientObject);
                if (c != self) out->push_back(c);
                return true;
            }
        } overlap;
        overlap.self = &o;
        overlap.out = &near;
        broadphase->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, overlap);
    } else {
        // A body's pairs hold all it can touch, frozen bodies included: cheaper than a
        // search, for a body game code moves every frame.
        pairCache->ForEachPartner(proxy, [&near](btBroadphaseProxy* p) {
            near.push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        });
    }
    for (btCollisionObject* c : near) {  // collected first: thawing changes pairs and boxes
        auto* r = static_cast<Record*>(c->getUserPointer());
        if (r && r->frozenGroup && c == r->body.get())
            Thaw(*r, true);
        else if (!c->isStaticOrKinematicObject())
            c->activate();
    }
}

void Impl::TearDown(Record& r) {
    triggerMemos.clear();
    triggerContactsChanged = true;
    if (r.frozenGroup) {
        // It leaves its group; the others thaw as its box is searched below.
        std::vector<Record*>& members = frozenGroups[r.frozenGroup];
        members.erase(std::find(members.begin(), members.end(), &r));
        if (members.empty()) frozenGroups.erase(r.frozenGroup);
        r.frozenGroup = 0;
    }
    UnlinkJoints(r);
    if (r.body) {
        WakeTouching(*r.body);
        if (r.Dynamic()) {
            r.rigidbody->_velocity = FromBt(r.body->getLinearVelocity());
            r.rigidbody->_angularVelocity = FromBt(r.body->getAngularVelocity());
        }
        dynamics->removeRigidBody(r.body.get());
        r.body.reset();
    }
    r.compound.reset();
    r.placeholder.reset();
    r.children.clear();
    for (Collider* c : r.colliders) {
        Slot& s = slots[c->_slot];
        if (s.object) {
            if (!s.object->hasContactResponse()) {
                triggerSlots.erase(std::find(triggerSlots.begin(), triggerSlots.end(), c->_slot));
            }
            WakeTouching(*s.object);
            dynamics->removeCollisionObject(s.object.get());
            s.object.reset();
        }
        s.shape.reset();
        s.child = -1;
    }
}

void Impl::Build(Record& r) {
    triggerMemos.clear();
    triggerContactsChanged = true;
    if (r.rigidbody && !NeedsBody(r)) {
        // Nothing to simulate and nothing to query (it has no colliders).
        r.dormant = true;
        Watch(r, false);
        return;
    }
    r.dormant = false;
    Watch(r, true);
    ReadPose(r, r.position, r.rotation, r.scale);
    r.layer = r.object->Layer();
    const btTransform pose = PoseOf(r);
    const auto [group, mask] = FilterOf(r.layer);
    const bool hasBody = r.rigidbody != nullptr;
    if (hasBody) r.compound = std::make_unique<btCompoundShape>();

    for (Collider* c : r.colliders) {
        Slot& s = slots[c->_slot];
        const Dims d = DimsOf(*c, r.scale);
        s.shape = MakeShape(d);
        s.kind = d.kind;
        s.half = d.half;
        s.offset = c->Center() * r.scale;
        const btTransform local(btQuaternion::getIdentity(), ToBt(s.offset));
        if (hasBody && !c->IsTrigger()) {
            s.child = r.compound->getNumChildShapes();
            r.compound->addChildShape(local, s.shape.get());
            r.children.push_back(c->_slot);
            continue;
        }
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.shape.get());
        s.object->setWorldTransform(pose * local);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c->IsTrigger()) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            triggerSlots.push_back(c->_slot);
        }
        s.object->setCollisionFlags(flags);
        s.object->setUserPointer(&r);
        s.object->setUserIndex(static_cast<int>(c->_slot));
        s.object->setActivationState(ISLAND_SLEEPING);
        dynamics->addCollisionObject(s.object.get(), group, mask);
    }

    if (hasBody) {
        Rigidbody& rb = *r.rigidbody;
        btCollisionShape* shape = r.compound.get();
        const bool solid = r.compound->getNumChildShapes() > 0;
        if (!solid) {
            r.placeholder = std::make_unique<btSphereShape>(0.1f);
            shape = r.placeholder.get();
        }
        const bool kinematic = rb.IsKinematic();
        const btScalar mass = kinematic ? 0 : std::max(rb.Mass(), kMinMass);
        btVector3 inertia(0, 0, 0);
        if (!kinematic) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        r.body = std::make_unique<btRigidBody>(info);
        r.restWritten = false;
        r.asleepSince = kNever;
        btRigidBody& body = *r.body;
        body.setUserPointer(&r);
        body.setUserIndex(solid ? kBodyObject : kPlaceholderBody);
        if (kinematic) {
            body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setActivationState(DISABLE_DEACTIVATION);
        } else {
            body.setLinearVelocity(ToBt(rb._velocity));
            body.setAngularVelocity(ToBt(rb._freezeRotation ? Vec3(0) : rb._angularVelocity));
        }
        // A body without solid colliders carries mass only: it touches nothing.
        dynamics->addRigidBody(&body, solid ? group : 0, solid ? mask : 0);
        ApplyBodyProperties(r);
        if (!kinematic) WakePartners(r);
        LinkJoints(*r.object);
    }
    UpdateQueryShapes(r);
}

void Impl::ApplyBodyProperties(Record& r) {
    if (!r.body || !r.rigidbody || r.frozenGroup) return;  // a frozen body takes them as it thaws
    Rigidbody& rb = *r.rigidbody;
    btRigidBody& body = *r.body;
    body.setDamping(std::clamp(rb.Drag(), 0.0f, 1.0f), std::clamp(rb.AngularDrag(), 0.0f, 1.0f));
    if (!rb.IsKinematic()) {
        btVector3 inertia(0, 0, 0);
        const btScalar mass = std::max(rb.Mass(), kMinMass);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
    }
    // Gravity is per body, so the world's never overrides a body's choice.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb.UseGravity() ? ToBt(settings.gravity) : btVector3(0, 0, 0));
    body.setAngularFactor(rb.FreezeRotation() ? 0.0f : 1.0f);
    // A body that never turns has nothing to resist: without it, its contacts with the
    // level need no rolling rows in the solver (a living character's capsule).
    body.setRollingFriction(rb.FreezeRotation() ? 0.0f : rb.RollingFriction());
    body.setSpinningFriction(rb.FreezeRotation() ? 0.0f : rb.SpinningFriction());
    if (rb.FreezeRotation()) body.setAngularVelocity(btVector3(0, 0, 0));
    // A small body moving more than its own thickness in a step (a helmet knocked off,
    // a limb of someone shot down from the sky) would pass through floors and roofs:
    // then, and only then, its step is swept. Placeholders touch nothing.
    if (!rb.IsKinematic() && body.getUserIndex() == kBodyObject) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        const btScalar thin = std::min({half.x(), half.y(), half.z()});
        body.setCcdMotionThreshold(thin);
        body.setCcdSweptSphereRadius(thin * 0.8f);
    } else {
        body.setCcdMotionThreshold(0);
    }
    if (!rb.IsKinematic()) body.activate(true);
}

void Impl::ShapeChanged(std::uint32_t slot) {
    if (slot >= shapeQueued.size()) shapeQueued.resize(shapes.size(), 0);
    if (shapeQueued[slot]) return;
    shapeQueued[slot] = 1;
    changedShapes.push_back(slot);
}

void Impl::UpdateQueryShapes(Record& r) {
    const bool dynamic = r.rigidbody != nullptr || r.moves;
    const glm::mat3 basis = glm::mat3_cast(r.rotation);
    for (Collider* c : r.colliders) {
        const Slot& s = slots[c->_slot];
        QueryShape& q = shapes[c->_slot];
        const bool wasLive = q.live, wasDynamic = q.dynamic;
        q.kind = s.kind;
        q.half = s.half;
        q.axis[0] = basis[0];
        q.axis[1] = basis[1];
        q.axis[2] = basis[2];
        q.aligned = r.rotation == Quat(1, 0, 0, 0);
        q.center = r.position + r.rotation * s.offset;
        q.trigger = c->IsTrigger();
        q.dynamic = dynamic;
        q.serial = c->_serial;
        q.collider = c;
        q.object = r.object;
        q.bounds = BoundsOf(q);
        q.live = Queryable(q);
        // Static shapes lay the grid out: any change to them lays it out again. The
        // others are refiled one by one.
        if ((wasLive && !wasDynamic) || (q.live && !q.dynamic)) {
            if (wasLive != q.live || wasDynamic != q.dynamic)
                staticMembersChanged = true;
            else
                staticMoved = true;
        }
        ShapeChanged(c->_slot);
    }
}

void Impl::PlaceParts(Record& r, bool moveBody) {
    if (moveBody && r.frozenGroup) Thaw(r, true);
    const btTransform pose = PoseOf(r);
    if (r.body && moveBody) {
        if (r.Dynamic()) {
            // Game code teleported it: no sweep from the old pose, and it wakes, and so
            // does what rested on it. (A kinematic body wakes what it touches as it goes.)
            WakeTouching(*r.body);
            r.body->setWorldTransform(pose);
            r.body->setInterpolationWorldTransform(pose);
            r.body->activate(true);
        } else {
            r.body->setWorldTransform(pose);
        }
        dynamics->updateSingleAabb(r.body.get());
    }
    for (Collider* c : r.colliders) {
        Slot& s = slots[c->_slot];
        if (!s.object) continue;
        if (moveBody) WakeTouching(*s.object);  // game code moved it, not a body carrying it
        s.object->setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), ToBt(s.offset)));
        dynamics->updateSingleAabb(s.object.get());
    }
    UpdateQueryShapes(r);
}

void Impl::UpdateFilters(Record& r) {
    triggerMemos.clear();
    triggerContactsChanged = true;
    r.layer = r.object->Layer();
    const auto [group, mask] = FilterOf(r.layer);
    if (r.body && r.body->getUserIndex() == kBodyObject) {
        WakeTouching(*r.body);
        dynamics->removeRigidBody(r.body.get());
        dynamics->addRigidBody(r.body.get(), group, mask);
        ApplyBodyProperties(r);
    }
    for (Collider* c : r.colliders) {
        Slot& s = slots[c->_slot];
        if (!s.object) continue;
        WakeTouching(*s.object);
        dynamics->removeCollisionObject(s.object.get());
        dynamics->addCollisionObject(s.object.get(), group, mask);
    }
}

// ---------------------------------------------------------------- membership

void Impl::RegisterCollider(Collider& c) {
    if (c._physics) return;
    Record& r = RecordFor(c.Object());
    std::uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
        shapes.emplace_back();
    }
    slots[slot] = Slot{};
    slots[slot].collider = &c;
    slots[slot].record = &r;
    shapes[slot] = QueryShape{};
    c._physics = this;
    c._slot = slot;
    if (!c._serial) c._serial = ++world.Local<ColliderSerials>().next;
    TearDown(r);
    r.colliders.push_back(&c);
    Build(r);
}

void Impl::UnregisterCollider(Collider& c, bool deliverExits) {
    if (c._physics != this) return;
    const std::uint32_t slot = c._slot;
    Record& r = *slots[slot].record;
    TearDown(r);
    r.colliders.erase(std::find(r.colliders.begin(), r.colliders.end(), &c));
    QueryShape& q = shapes[slot];
    if (q.live && !q.dynamic) staticMembersChanged = true;
    q = QueryShape{};
    ShapeChanged(slot);  // leaves the query structures at the next query
    slots[slot] = Slot{};
    freeSlots.push_back(slot);
    c._physics = nullptr;
    if (r.colliders.empty() && !r.rigidbody)
        DropRecordIfEmpty(r);
    else
        Build(r);

    // Pairs it was in end now: it may be gone before the next step.
    std::vector<TouchingPair> ended;
    for (auto it = touching.begin(); it != touching.end();) {
        if (it->second.low == &c || it->second.high == &c) {
            ended.push_back(it->second);
            it = touching.erase(it);
        } else {
            ++it;
        }
    }
    if (deliverExits)
        for (const TouchingPair& p : ended) DeliverTrigger(*p.low, *p.high, false);
}

void Impl::ColliderChanged(Collider& c) {
    if (c._physics != this) return;
    Record& r = *slots[c._slot].record;
    TearDown(r);
    Build(r);
}

void Impl::RegisterBody(Rigidbody& rb) {
    if (rb._physics) return;
    Record& r = RecordFor(rb.Object());
    if (r.rigidbody) {
        Log::Warning(Str("'", rb.Name(), "' has more than one Rigidbody; the extra one is ignored"));
        return;
    }
    TearDown(r);
    r.rigidbody = &rb;
    rb._physics = this;
    rb._record = &r;
    Build(r);
}

void Impl::UnregisterBody(Rigidbody& rb) {
    if (rb._physics != this) return;
    Record& r = *rb._record;
    const bool wasDynamic = r.Dynamic();
    TearDown(r);
    r.rigidbody = nullptr;
    rb._physics = nullptr;
    rb._record = nullptr;
    if (wasDynamic) SleepPartners(r);
    if (r.colliders.empty())
        DropRecordIfEmpty(r);
    else
        Build(r);
}

void Impl::BodyChanged(Rigidbody& rb) {
    if (rb._physics != this) return;
    ApplyBodyProperties(*rb._record);
}

void Impl::SwitchKinematic(Rigidbody& rb) {
    if (rb._physics != this) return;
    Record& r = *rb._record;
    if (r.frozenGroup) Thaw(r, true);
    if (!r.body || !NeedsBody(r)) {
        // Out of dormancy (it reads its transform now), or into it.
        TearDown(r);
        Build(r);
        if (rb.IsKinematic()) SleepPartners(r);
        return;
    }
    btRigidBody& body = *r.body;
    if (rb.IsKinematic()) UnlinkJoints(r);  // the others relink below if still dynamic
    // Bullet takes a changed body reliably only out of the world.
    dynamics->removeRigidBody(&body);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    if (rb.IsKinematic()) {
        body.setMassProps(0, btVector3(0, 0, 0));
        // Without this the world inertia of its dynamic days stays, and the solver lets
        // contacts and joints turn a body that never turns: their pushes go missing.
        body.updateInertiaTensor();
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(0, 0, 0);
        const btScalar mass = std::max(rb.Mass(), kMinMass);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    }
    body.setInterpolationWorldTransform(body.getWorldTransform());
    const bool solid = body.getUserIndex() == kBodyObject;
    const auto [group, mask] = FilterOf(r.layer);
    dynamics->addRigidBody(&body, solid ? group : 0, solid ? mask : 0);
    ApplyBodyProperties(r);
    if (!rb.IsKinematic()) {
        body.activate(true);
        WakePartners(r);
    }
    LinkJoints(*r.object);
    UpdateQueryShapes(r);
    if (rb.IsKinematic()) SleepPartners(r);
}

}  // namespace engine::physics_detail
