#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
namespace physics_detail {

namespace {

constexpr float kMinExtent = 1e-4f;  // degenerate sizes still make a valid shape
constexpr float kMinMass = 1e-4f;

struct Dims {
    ShapeKind kind;
    Vec3 half;  // as in QueryShape::half
};

Dims DimsOf(const Collider& c, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    switch (c.Shape()) {
        case ColliderShape::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            return {ShapeKind::Box, glm::max(glm::abs(b.Size()) * s * 0.5f, Vec3(kMinExtent))};
        }
        case ColliderShape::Sphere: {
            const auto& sp = static_cast<const SphereCollider&>(c);
            const float r = std::abs(sp.Radius()) * std::max(s.x, std::max(s.y, s.z));
            return {ShapeKind::Sphere, Vec3(std::max(r, kMinExtent), 0, 0)};
        }
        case ColliderShape::Capsule:
        default: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const float r = std::max(std::abs(cap.Radius()) * std::max(s.x, s.z), kMinExtent);
            const float halfSegment = std::max(0.0f, std::abs(cap.Height()) * s.y * 0.5f - r);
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
    // Triggers are checked exactly after the step, never resolved by the solver.
    if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
    return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
}

namespace {
// A body never collides with the static colliders below it (a character's weapon).
// Checked every step, not when the pair appears: parenting changes without a move.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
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
}  // namespace

// ---------------------------------------------------------------- set-up

Impl::Impl(World& w, const PhysicsSettings& s) : world(w), settings(s) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(&NearCallback);
    // Boxes meet boxes through the general convex test. The dedicated box-box test
    // drops and re-makes the contact of a small box resting on the wide ground every
    // few tenths of a second, a kick that keeps a fallen ragdoll from ever sleeping.
    dispatcher->registerCollisionCreateFunc(
        BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
        config->getCollisionAlgorithmCreateFunc(CONVEX_SHAPE_PROXYTYPE, CONVEX_SHAPE_PROXYTYPE));
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          config.get());
    dynamics->setGravity(ToBt(settings.gravity));
    dynamics->getPairCache()->setOverlapFilterCallback(&pairFilter);
    // Static objects sleep and move only when we move them (and update their boxes).
    dynamics->setForceUpdateAllAabbs(false);
    matrix.fill(kAllLayers);
}

Impl::~Impl() { DetachAll(); }

void Impl::DetachAll() {
    for (auto& r : records) {
        TearDown(*r);
        r->object->GetTransform().RemoveWatcher();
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
    unlinkedJoints = 0;
    records.clear();
    recordOf.clear();
    slots.clear();
    shapes.clear();
    freeSlots.clear();
    touching.clear();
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
    o.GetTransform().AddWatcher();
    return r;
}

void Impl::DropRecordIfEmpty(Record& r) {
    if (!r.colliders.empty() || r.rigidbody) return;
    r.object->GetTransform().RemoveWatcher();
    recordOf.erase(r.object);
    auto it = std::find_if(records.begin(), records.end(), [&](const auto& p) { return p.get() == &r; });
    records.erase(it);  // keeps registration order, so iteration stays reproducible
}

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

void Impl::TearDown(Record& r) {
    UnlinkJoints(r);
    if (r.body) {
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
            dynamics->removeCollisionObject(s.object.get());
            s.object.reset();
        }
        s.shape.reset();
        s.child = -1;
    }
}

void Impl::Build(Record& r) {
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
        if (c->IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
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
        LinkJoints();
    }
    UpdateQueryShapes(r);
}

void Impl::ApplyBodyProperties(Record& r) {
    if (!r.body || !r.rigidbody) return;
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
    if (rb.FreezeRotation()) body.setAngularVelocity(btVector3(0, 0, 0));
    if (!rb.IsKinematic()) body.activate(true);
}

void Impl::UpdateQueryShapes(Record& r) {
    const bool dynamic = r.rigidbody != nullptr || r.moves;
    const glm::mat3 basis = glm::mat3_cast(r.rotation);
    for (Collider* c : r.colliders) {
        const Slot& s = slots[c->_slot];
        QueryShape& q = shapes[c->_slot];
        if (!q.live || q.dynamic != dynamic) {
            if (q.live) (q.dynamic ? dynamicChanged : staticMembersChanged) = true;
            (dynamic ? dynamicChanged : staticMembersChanged) = true;
        } else {
            (dynamic ? dynamicChanged : staticMoved) = true;
        }
        const Dims d = DimsOf(*c, r.scale);
        q.kind = d.kind;
        q.half = d.half;
        q.axis[0] = basis[0];
        q.axis[1] = basis[1];
        q.axis[2] = basis[2];
        q.aligned = r.rotation == Quat(1, 0, 0, 0);
        q.center = r.position + r.rotation * s.offset;
        q.trigger = c->IsTrigger();
        q.live = true;
        q.dynamic = dynamic;
        q.serial = c->_serial;
        q.collider = c;
        q.object = r.object;
        q.bounds = BoundsOf(q);
    }
}

void Impl::PlaceParts(Record& r, bool moveBody) {
    const btTransform pose = PoseOf(r);
    if (r.body && moveBody) {
        r.body->setWorldTransform(pose);
        if (r.Dynamic()) {
            // Game code teleported it: no sweep from the old pose, and it wakes.
            r.body->setInterpolationWorldTransform(pose);
            r.body->activate(true);
        }
        dynamics->updateSingleAabb(r.body.get());
    }
    for (Collider* c : r.colliders) {
        Slot& s = slots[c->_slot];
        if (!s.object) continue;
        s.object->setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), ToBt(s.offset)));
        dynamics->updateSingleAabb(s.object.get());
    }
    UpdateQueryShapes(r);
}

void Impl::UpdateFilters(Record& r) {
    r.layer = r.object->Layer();
    const auto [group, mask] = FilterOf(r.layer);
    if (r.body && r.body->getUserIndex() == kBodyObject) {
        dynamics->removeRigidBody(r.body.get());
        dynamics->addRigidBody(r.body.get(), group, mask);
        ApplyBodyProperties(r);
    }
    for (Collider* c : r.colliders) {
        Slot& s = slots[c->_slot];
        if (!s.object) continue;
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
    (q.dynamic ? dynamicChanged : staticMembersChanged) = true;
    q = QueryShape{};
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
    TearDown(r);
    r.rigidbody = nullptr;
    rb._physics = nullptr;
    rb._record = nullptr;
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
    if (!rb.IsKinematic()) body.activate(true);
    LinkJoints();
    UpdateQueryShapes(r);
}

// ---------------------------------------------------------------- frame

void Impl::Scan() {
    Vec3 p, s;
    Quat q;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record& r = *records[i];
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

void Impl::WriteBack() {
    for (auto& rp : records) {
        Record& r = *rp;
        if (!r.Dynamic()) continue;
        const btTransform& t = r.body->getWorldTransform();
        const Vec3 p = FromBt(t.getOrigin());
        const Quat q = FromBt(t.getRotation());
        if (p == r.position && q == r.rotation) continue;
        dynamics->updateSingleAabb(r.body.get());  // the generic query path sees the new pose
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
    }
    WriteBack();
    Scan();  // objects parented under moved bodies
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
        const auto* r = static_cast<const Record*>(o->getUserPointer());
        if (!r || o->getUserIndex() == kPlaceholderBody || SameBody(r, selfRecord)) return false;
        return selfRecord->rigidbody || r->rigidbody;  // two static colliders never report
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
    std::vector<std::pair<Collider*, Collider*>>& found = scratchFound;
    found.clear();
    for (Slot& s : slots) {
        if (!s.collider || !s.object || !s.collider->IsTrigger()) continue;
        TriggerContacts cb(*this, *s.object, *s.collider, found);
        dynamics->contactTest(s.object.get(), cb);
    }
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

Impl* Impl::Of(World& world) {
    PhysicsWorld* p = world.GetService<PhysicsWorld>();
    return p ? p->_impl.get() : nullptr;
}

}  // namespace physics_detail

// ---------------------------------------------------------------- the service

PhysicsWorld::PhysicsWorld(World& world, PhysicsSettings settings)
    : _world(world), _impl(std::make_unique<physics_detail::Impl>(world, settings)) {
    world.AddSystem(this);
    world.SetService<PhysicsWorld>(this);
    // Components that became active before the service existed.
    for (Rigidbody* rb : world.FindObjectsOfType<Rigidbody>())
        if (rb->IsActiveAndEnabled()) _impl->RegisterBody(*rb);
    for (Collider* c : world.FindObjectsOfType<Collider>())
        if (c->IsActiveAndEnabled()) _impl->RegisterCollider(*c);
}

PhysicsWorld::~PhysicsWorld() {
    _impl->DetachAll();
    _world.RemoveSystem(this);
    if (_world.GetService<PhysicsWorld>() == this) _world.SetService<PhysicsWorld>(nullptr);
}

PhysicsWorld* PhysicsWorld::Current() {
    World* w = World::Current();
    return w ? w->GetService<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::Physics(float gameDeltaTime) { _impl->Step(gameDeltaTime); }

const PhysicsSettings& PhysicsWorld::Settings() const { return _impl->settings; }

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    _impl->settings.gravity = gravity;
    _impl->dynamics->setGravity(physics_detail::ToBt(gravity));
    for (auto& r : _impl->records) _impl->ApplyBodyProperties(*r);
}

std::uint64_t PhysicsWorld::StepCount() const { return _impl->stepCount; }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error(Str("Layer collision ", a, "/", b, ": layers are 0..31"));
        return;
    }
    auto& m = _impl->matrix;
    auto set = [&](int row, int col) {
        if (collide)
            m[static_cast<std::size_t>(row)] |= LayerBit(col);
        else
            m[static_cast<std::size_t>(row)] &= ~LayerBit(col);
    };
    set(a, b);
    set(b, a);
    for (auto& r : _impl->records) _impl->UpdateFilters(*r);
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (_impl->matrix[static_cast<std::size_t>(a)] & LayerBit(b)) != 0;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool includeTriggers) {
    return _impl->Raycast(QueryPath::Fast, origin, direction, maxDistance, layerMask, includeTriggers);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(QueryPath path, const Vec3& origin, const Vec3& direction,
                                                float maxDistance, std::uint32_t layerMask, bool includeTriggers) {
    return _impl->Raycast(path, origin, direction, maxDistance, layerMask, includeTriggers);
}

std::optional<RaycastHit> PhysicsWorld::Linecast(const Vec3& from, const Vec3& to, std::uint32_t layerMask,
                                                 bool includeTriggers) {
    const Vec3 d = to - from;
    return _impl->Raycast(QueryPath::Fast, from, d, glm::length(d), layerMask, includeTriggers);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::uint32_t layerMask,
                                                   bool includeTriggers) {
    std::vector<Collider*> out;
    _impl->OverlapSphere(QueryPath::Fast, center, radius, layerMask, includeTriggers, out);
    return out;
}

void PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::uint32_t layerMask, bool includeTriggers,
                                 std::vector<Collider*>& out) {
    _impl->OverlapSphere(QueryPath::Fast, center, radius, layerMask, includeTriggers, out);
}

void PhysicsWorld::OverlapSphere(QueryPath path, const Vec3& center, float radius, std::uint32_t layerMask,
                                 bool includeTriggers, std::vector<Collider*>& out) {
    _impl->OverlapSphere(path, center, radius, layerMask, includeTriggers, out);
}

}  // namespace engine
