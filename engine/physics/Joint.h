// A joint ties the body on its object to another body at one point, so that a ragdoll's
// limbs stay one figure when they fall. The point (`anchor`, in this object's local
// space) may not drift apart on the two bodies; about it, the other body may swing
// within a cone of `swingLimit` degrees around the line from this body's centre to the
// anchor, and twist about that line by up to `twistLimit` degrees. The joint takes hold
// when both bodies are in the simulation and one of them is dynamic (a ragdoll: when it
// is freed), and the pose the two bodies have then is its rest pose. While both are
// kinematic it does nothing. Linked bodies never collide with each other. Its fields
// are read when it takes hold; set them before it is enabled, or enable it again.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
namespace physics_detail {
struct Impl;
struct JointLink;
}  // namespace physics_detail

class Joint : public Component {
public:
    COMPONENT_TYPE("Joint")
    ~Joint() override;

    // Fields "ConnectedBody" (the object carrying the other Rigidbody), "Anchor",
    // "SwingLimit" and "TwistLimit" (degrees, 0..180).
    void Read(FieldReader& r) override;
    void OnEnable() override;
    void OnDisable() override;

    Handle<Rigidbody> connectedBody;
    Vec3 anchor{0};
    float swingLimit = 45;
    float twistLimit = 20;

    // Whether the joint holds two bodies in the simulation right now.
    bool Linked() const;

private:
    friend struct physics_detail::Impl;
    physics_detail::Impl* _physics = nullptr;  // set while registered
    physics_detail::JointLink* _link = nullptr;
};

}  // namespace engine
