#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
namespace physics_detail {

namespace {
constexpr btScalar kSleepAfterStill = 0.8f;  // seconds
}  // namespace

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
    pairCache = std::make_unique<ProxyPairCache>();
    broadphase = std::make_unique<btDbvtBroadphase>(pairCache.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    dynamics->setGravity(ToBt(settings.gravity));
    dynamics->getPairCache()->setOverlapFilterCallback(&pairFilter);
    // Static objects sleep and move only when we move them (and update their boxes).
    dynamics->setForceUpdateAllAabbs(false);
    // A body still for this long falls asleep (Bullet's default is 2 s). Most of a
    // dead character's cost is the wait before its limbs sleep; 0.8 s of stillness is
    // long enough that nothing in flight or sliding is caught (it is one number for the
    // whole process, and the same for every world).
    gDeactivationTime = kSleepAfterStill;
    dynamics->getSolverInfo().m_numIterations = std::max(1, settings.solverIterations);
    matrix.fill(kAllLayers);
}

Impl::~Impl() { DetachAll(); }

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

std::size_t PhysicsWorld::SimulatedObjectCount() const {
    return static_cast<std::size_t>(_impl->dynamics->getNumCollisionObjects());
}

std::size_t PhysicsWorld::SteppedBodyCount() const {
    return static_cast<std::size_t>(_impl->dynamics->getNonStaticRigidBodies().size());
}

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
