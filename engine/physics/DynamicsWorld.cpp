#include "engine/physics/DynamicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <new>

namespace engine::physics_detail {

namespace {

// Islands from contact manifolds that hold a contact, where Bullet unites every
// broadphase pair.
class TouchIslands : public btSimulationIslandManager {
public:
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        // Bullet's numbering: an island slot for every body that can move, none for
        // static and kinematic objects.
        btCollisionObjectArray& objects = world->getCollisionObjectArray();
        int index = 0;
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* o = objects[i];
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        initUnionFind(index);
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (a->mergesSimulationIslands() && b->mergesSimulationIslands())
                getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
        }
    }
};

// The first solid thing a swept sphere meets on its way, other than its own body and
// what it may not collide with; a hit it is leaving (the normal along its motion)
// does not stop it.
class SweepHit : public btCollisionWorld::ClosestConvexResultCallback {
public:
    SweepHit(btCollisionObject& me, const btVector3& from, const btVector3& to, btOverlappingPairCache& pairs,
             btDispatcher& dispatcher)
        : ClosestConvexResultCallback(from, to), _me(me), _pairs(pairs), _dispatcher(dispatcher) {
        m_collisionFilterGroup = me.getBroadphaseHandle()->m_collisionFilterGroup;
        m_collisionFilterMask = me.getBroadphaseHandle()->m_collisionFilterMask;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == &_me) return false;
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!other->hasContactResponse()) return false;
        if (btOverlapFilterCallback* filter = _pairs.getOverlapFilterCallback())
            if (!filter->needBroadphaseCollision(_me.getBroadphaseHandle(), proxy)) return false;
        return _dispatcher.needsCollision(&_me, other);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool normalInWorldSpace) override {
        if (hit.m_hitCollisionObject == &_me || !hit.m_hitCollisionObject->hasContactResponse()) return 1;
        const btVector3 normal = normalInWorldSpace ? hit.m_hitNormalLocal
                                                    : hit.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                          hit.m_hitNormalLocal;
        if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
        return ClosestConvexResultCallback::addSingleResult(hit, normalInWorldSpace);
    }

private:
    btCollisionObject& _me;
    btOverlappingPairCache& _pairs;
    btDispatcher& _dispatcher;
};

}  // namespace

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
    // The base made its own island manager and frees whichever it holds, as it made it.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(TouchIslands), 16)) TouchIslands();
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
        // Velocities are damped here and integrated in the solver, as in Bullet.
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->setHitFraction(1);
        if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
        body->predictIntegratedTransform(timeStep, predicted);
        const btScalar motion2 = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
        const btScalar threshold2 = body->getCcdSquareMotionThreshold();
        if (threshold2 > 0 && threshold2 < motion2 && body->getBroadphaseHandle()) {
            btSphereShape sphere(body->getCcdSweptSphereRadius());
            SweepHit hit(*body, body->getWorldTransform().getOrigin(), predicted.getOrigin(), *getPairCache(),
                         *getDispatcher());
            const btTransform from(body->getWorldTransform().getBasis(), body->getWorldTransform().getOrigin());
            const btTransform to(predicted.getBasis(), predicted.getOrigin());
            convexSweepTest(&sphere, from, to, hit, getDispatchInfo().m_allowedCcdPenetration);
            if (hit.hasHit() && hit.m_closestHitFraction < 1) {
                // Stop where it meets the surface; the next step's contact does the rest.
                body->setHitFraction(hit.m_closestHitFraction);
                body->predictIntegratedTransform(timeStep * hit.m_closestHitFraction, predicted);
                body->setHitFraction(0);
                body->proceedToTransform(predicted);
                continue;
            }
        }
        body->proceedToTransform(predicted);
    }
}

}  // namespace engine::physics_detail
