// Joints: cone-twist constraints between two bodies, made when both bodies are in the
// simulation and one of them is dynamic, and dropped before either body is rebuilt,
// leaves, or both are kinematic.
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

void Impl::RegisterJoint(Joint& j) {
    if (j._physics) return;
    joints.push_back(std::make_unique<JointLink>());
    JointLink& link = *joints.back();
    link.joint = &j;
    j._physics = this;
    j._link = &link;
    if (!Link(link)) ++unlinkedJoints;
}

void Impl::UnregisterJoint(Joint& j) {
    if (j._physics != this) return;
    auto it = std::find_if(joints.begin(), joints.end(), [&](const auto& l) { return l.get() == j._link; });
    if (it != joints.end()) {
        if ((*it)->constraint)
            dynamics->removeConstraint((*it)->constraint.get());
        else
            --unlinkedJoints;
        joints.erase(it);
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

void Impl::LinkJoints() {
    if (unlinkedJoints == 0) return;
    for (auto& l : joints)
        if (!l->constraint && Link(*l)) --unlinkedJoints;
}

void Impl::UnlinkJoints(Record& r) {
    if (!r.body || joints.size() == unlinkedJoints) return;
    const btRigidBody* body = r.body.get();
    for (auto& l : joints) {
        btTypedConstraint* c = l->constraint.get();
        if (!c || (&c->getRigidBodyA() != body && &c->getRigidBodyB() != body)) continue;
        dynamics->removeConstraint(c);
        l->constraint.reset();
        ++unlinkedJoints;
    }
}

}  // namespace engine::physics_detail
