// Joints: cone-twist constraints between two bodies, made when both bodies are in the
// simulation and one of them is dynamic, and dropped before either body is rebuilt,
// leaves, or both are kinematic. Each joint is filed under the objects of its two
// ends, so a body entering the simulation tries only its own joints: a thousand
// characters' limbs waiting as kinematic pairs cost a new body nothing.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180;

// A rotation taking the x axis (the constraint's twist axis) to `axis`.
btQuaternion TwistFrame(const Vec3& axis) {
    const Vec3 x(1, 0, 0);
    const float d = glm::dot(x, axis);
    if (d > 0.9999f) return btQuaternion::getIdentity();
    if (d < -0.9999f) return btQuaternion(btVector3(0, 1, 0), SIMD_PI);
    const Vec3 c = glm::cross(x, axis);
    btQuaternion q(c.x, c.y, c.z, 1 + d);
    return q.normalized();
}

}  // namespace

void Impl::FileJoint(JointLink& link, const SceneObject* o) {
    if (o)
        jointsAt[o].push_back(&link);
    else
        looseJoints.push_back(&link);
}

void Impl::UnfileJoint(JointLink& link, const SceneObject* o) {
    std::vector<JointLink*>* list = &looseJoints;
    auto it = o ? jointsAt.find(o) : jointsAt.end();
    if (o) {
        if (it == jointsAt.end()) return;
        list = &it->second;
    }
    auto at = std::find(list->begin(), list->end(), &link);
    if (at != list->end()) list->erase(at);  // keeps the order the others were filed in
    if (o && list->empty()) jointsAt.erase(it);
}

void Impl::RefreshOtherEnd(JointLink& link) {
    // A linked joint stays filed under the ends its constraint holds, until it lets go.
    if (link.constraint) return;
    const Rigidbody* connected = link.joint->connectedBody.Get();
    const SceneObject* other = connected ? &connected->Object() : nullptr;
    if (other == link.other) return;
    UnfileJoint(link, link.other);
    link.other = other;
    FileJoint(link, other);
}

Record* Impl::OtherEnd(JointLink& link, const SceneObject& o) {
    RefreshOtherEnd(link);
    const SceneObject* far = link.self == &o ? link.other : link.other == &o ? link.self : nullptr;
    if (!far || far == &o) return nullptr;  // no other end yet, or a joint to its own body
    auto it = recordOf.find(far);
    return it != recordOf.end() && it->second->rigidbody ? it->second : nullptr;
}

void Impl::RegisterJoint(Joint& j) {
    if (j._physics) return;
    joints.push_back(std::make_unique<JointLink>());
    JointLink& link = *joints.back();
    link.joint = &j;
    link.self = &j.Object();
    j._physics = this;
    j._link = &link;
    FileJoint(link, link.self);
    FileJoint(link, nullptr);
    RefreshOtherEnd(link);
    // A dormant kinematic end joins the simulation when the other end is dynamic.
    Record* a = RecordOf(j.Object().GetComponent<Rigidbody>());
    Record* b = RecordOf(j.connectedBody.Get());
    if (a && b && a != b) {
        if (a->Dynamic() && b->dormant) Build(*b);
        if (b->Dynamic() && a->dormant) Build(*a);
    }
    if (!Link(link)) ++unlinkedJoints;
}

void Impl::UnregisterJoint(Joint& j) {
    if (j._physics != this) return;
    auto it = std::find_if(joints.begin(), joints.end(), [&](const auto& l) { return l.get() == j._link; });
    if (it != joints.end()) {
        JointLink& link = **it;
        if (link.constraint)
            dynamics->removeConstraint(link.constraint.get());
        else
            --unlinkedJoints;
        UnfileJoint(link, link.self);
        UnfileJoint(link, link.other);
        const SceneObject* ends[2] = {link.self, link.other};
        joints.erase(it);
        // An end that stayed only for this joint goes dormant again.
        for (const SceneObject* end : ends) {
            auto r = end ? recordOf.find(end) : recordOf.end();
            if (r != recordOf.end() && r->second->body && !NeedsBody(*r->second)) {
                TearDown(*r->second);
                Build(*r->second);
            }
        }
    }
    j._physics = nullptr;
    j._link = nullptr;
}

bool Impl::Link(JointLink& link) {
    if (link.constraint) return true;
    Joint& j = *link.joint;
    const auto bodyRecord = [](const Rigidbody* rb) -> Record* {
        return rb && rb->_record && rb->_record->body ? rb->_record : nullptr;
    };
    Record* a = bodyRecord(j.Object().GetComponent<Rigidbody>());
    Record* b = bodyRecord(j.connectedBody.Get());
    // Between two kinematic bodies a constraint would only cost the solver its time.
    if (!a || !b || (!a->Dynamic() && !b->Dynamic())) return false;
    // A constraint made now takes the poses as its rest: with both ends able to move.
    if (a->frozenGroup) Thaw(*a, true);
    if (b->frozenGroup) Thaw(*b, true);
    if (a == b) {
        if (!link.warned) Log::Warning(Str("The joint on '", j.Name(), "' connects its body to itself; it is ignored"));
        link.warned = true;
        return false;
    }
    btRigidBody& ra = *a->body;
    btRigidBody& rb = *b->body;
    // The anchor in A's body space (unscaled, like the body), the twist axis along the
    // line from A's centre to it; B's frame is where that frame sits in B right now.
    const Vec3 anchor = j.anchor * a->scale;
    const float length = glm::length(anchor);
    const Vec3 axis = length > 1e-5f ? anchor / length : Vec3(0, 1, 0);
    const btTransform frameA(TwistFrame(axis), ToBt(anchor));
    const btTransform frameB = rb.getWorldTransform().inverse() * ra.getWorldTransform() * frameA;
    auto c = std::make_unique<btConeTwistConstraint>(ra, rb, frameA, frameB);
    const float swing = std::max(j.swingLimit, 0.5f) * kDegrees;
    c->setLimit(swing, swing, std::max(j.twistLimit, 0.5f) * kDegrees, 0.9f, 0.3f, 1.0f);
    dynamics->addConstraint(c.get(), true);
    link.constraint = std::move(c);
    return true;
}

void Impl::LinkJoints(const SceneObject& o) {
    if (unlinkedJoints == 0) return;
    // Linking refiles the joints it looks at (their connected body may have changed):
    // walk copies.
    std::vector<JointLink*>& links = scratchLinks;
    links.clear();
    if (auto it = jointsAt.find(&o); it != jointsAt.end()) links = it->second;
    links.insert(links.end(), looseJoints.begin(), looseJoints.end());
    for (JointLink* l : links) {
        if (l->constraint) continue;
        RefreshOtherEnd(*l);
        if (Link(*l)) --unlinkedJoints;
    }
}

void Impl::UnlinkJoints(Record& r) {
    if (!r.body || joints.size() == unlinkedJoints) return;
    auto it = jointsAt.find(r.object);
    if (it == jointsAt.end()) return;
    const btRigidBody* body = r.body.get();
    for (JointLink* l : it->second) {
        btTypedConstraint* c = l->constraint.get();
        if (!c || (&c->getRigidBodyA() != body && &c->getRigidBodyB() != body)) continue;
        dynamics->removeConstraint(c);  // parked or not
        l->constraint.reset();
        l->parked = false;
        ++unlinkedJoints;
    }
}

bool Impl::HasDynamicPartner(const Record& r) {
    auto it = jointsAt.find(r.object);
    if (it == jointsAt.end()) return false;
    const std::vector<JointLink*> links = it->second;  // OtherEnd may refile
    for (JointLink* l : links)
        if (Record* other = OtherEnd(*l, *r.object); other && other != &r && other->Dynamic()) return true;
    return false;
}

void Impl::WakePartners(Record& r) {
    auto it = jointsAt.find(r.object);
    if (it == jointsAt.end()) return;
    const std::vector<JointLink*> links = it->second;  // building a partner may refile
    for (JointLink* l : links)
        if (Record* other = OtherEnd(*l, *r.object); other && other != &r && other->dormant) Build(*other);
}

void Impl::SleepPartners(Record& r) {
    auto it = jointsAt.find(r.object);
    if (it == jointsAt.end()) return;
    const std::vector<JointLink*> links = it->second;
    for (JointLink* l : links) {
        Record* other = OtherEnd(*l, *r.object);
        if (!other || other == &r || !other->body || other->Dynamic() || NeedsBody(*other)) continue;
        TearDown(*other);
        Build(*other);
    }
}

}  // namespace engine::physics_detail
