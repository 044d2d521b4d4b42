// Bullet's discrete dynamics world with two changes for a world of many bodies at
// rest. Internal to engine/physics.
//
// - A fixed step leaves sleeping bodies alone. Bullet damps and predicts the motion of
//   every body it has, asleep or not, so the dead lying about a town cost each step as
//   much as if they were falling.
// - Bodies share an island (and so wake and sleep together) when they touch, not when
//   their bounding boxes merely overlap: a runner passing a corpse does not wake it,
//   and two corpses lying side by side sleep each on its own. Contacts are kept from
//   a few centimetres apart, so a body about to land on a sleeping one wakes it in the
//   step the contact appears, and the solver sees both awake. Joints still tie their
//   bodies into one island.
// - A body moving more than its motion threshold in a step is swept, whatever its
//   shape. Bullet sweeps only bodies of one convex shape, and every body here is a
//   compound (its colliders sit off its centre), so a small fast one passed through
//   floors.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* configuration);

protected:
    // Only bodies awake this step move. A sleeping body has no velocity, so its
    // prediction would only restate its pose; whatever wakes it mid-step (a contact,
    // an island waking) predicts afresh when the step integrates it, and whatever wakes
    // it between steps (a push, a move) finds it here on the next.
    void predictUnconstraintMotion(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;
};

}  // namespace engine::physics_detail
