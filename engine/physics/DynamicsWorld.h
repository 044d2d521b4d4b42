// Bullet's discrete dynamics world, except that a fixed step leaves sleeping bodies
// alone. Bullet damps and predicts the motion of every body it has, asleep or not, so
// the dead lying about a town cost each step as much as if they were falling. Internal
// to engine/physics.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    // Only bodies awake this step move. A sleeping body has no velocity, so its
    // prediction would only restate its pose; whatever wakes it mid-step (a contact,
    // an island waking) predicts afresh when the step integrates it, and whatever wakes
    // it between steps (a push, a move) finds it here on the next.
    void predictUnconstraintMotion(btScalar timeStep) override;
};

}  // namespace engine::physics_detail
