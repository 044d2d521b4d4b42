// The physics service: rigid-body simulation in fixed steps, trigger events, the layer
// collision matrix and scene queries (ray casts, line casts, sphere overlaps).
//
// Whoever owns the World creates one PhysicsWorld for it (and destroys it before the
// World); it registers itself as the World's frame system and as its
// GetService<PhysicsWorld>() service. In step 3 of each frame it pushes the poses game
// code gave to transforms, runs the fixed steps the game time calls for, writes dynamic
// bodies back to their transforms, then delivers trigger events.
//
// Queries see colliders enabled or disabled at once. Moves are pushed once a frame:
// during a frame a query sees the poses the physics step left plus the moves game code
// made before the frame's first query; moves after it count from the next step, so a
// frame that interleaves moves and sight lines pays for one push, not one per query.
// Between frames (set-up, tools, tests) every query sees every move made before it.
// Results are deterministic: exact shape tests, ties between equal distances going to
// the collider that first entered the simulation earlier (disabling and enabling again
// keeps its place).
//
// A kinematic body without colliders (a living character's limbs, whose colliders are
// off) costs the simulation nothing: it joins when it turns dynamic, gains a collider
// or a joint ties it to a dynamic body, from the pose its transform has then.
//
// Bodies at rest fall asleep (bodies touching or jointed all together) and cost next to
// nothing until something wakes them: a force, impulse or velocity set, a moving body
// touching them, game code moving them or changing their body, or what they rest on
// moving, changing layer or going away. A static collider moved into a sleeping body
// does not wake it. Asleep for a second, they are frozen: static to the simulation
// (still in the way of others and of queries), costing nothing a step, thawed by all
// that would wake them; a body arriving fast meets a frozen one as a wall for a step,
// and a kinematic body passes through it.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine {

class Collider;
class Rigidbody;
namespace physics_detail {
struct Impl;
}

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr std::uint32_t LayerBit(int layer) { return 1u << layer; }

struct RaycastHit {
    Collider* collider = nullptr;  // valid for the current call only
    Vec3 point{0};
    Vec3 normal{0};  // unit, facing the ray
    float distance = 0;
};

struct PhysicsSettings {
    float fixedTimeStep = 1.0f / 60.0f;
    // At most this many steps per frame; time beyond them is dropped, so a long
    // frame slows the simulation instead of snowballing.
    int maxSubSteps = 5;
    Vec3 gravity{0, -9.81f, 0};
    // Passes of the contact and joint solver a step. Nothing here stacks (ragdolls,
    // capsules and loose props on static ground): 6 holds joints firm at 60 steps a
    // second, and each pass costs about a tenth of a falling ragdoll's step.
    int solverIterations = 6;
};

// How a query is answered. Fast is the default. Exhaustive tests every collider with
// the same exact shape tests (results identical to Fast). Generic goes through the
// simulation's own collision world (within its ray-cast tolerance of the others).
// The last two are for tests and benchmarks.
enum class QueryPath : std::uint8_t { Fast, Exhaustive, Generic };

class PhysicsWorld : public FrameSystem {
public:
    explicit PhysicsWorld(World& world, PhysicsSettings settings = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The service of the current World, or null.
    static PhysicsWorld* Current();

    void Physics(float gameDeltaTime) override;

    const PhysicsSettings& Settings() const;
    void SetGravity(const Vec3& gravity);
    std::uint64_t StepCount() const;  // fixed steps run so far
    // Objects in the simulation now: bodies, and colliders with an object of their own
    // (static ones and triggers). For tests and benchmarks.
    std::size_t SimulatedObjectCount() const;
    // Bodies every fixed step moves, awake or asleep; not kinematic ones, nor those
    // frozen at rest (see below). For tests and benchmarks.
    std::size_t SteppedBodyCount() const;

    // Layer collision matrix (symmetric); every pair collides by default. It decides
    // contacts and trigger events; queries use their own layer masks.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    // Closest hit within maxDistance along `direction` (need not be unit; zero never
    // hits). Triggers count only with includeTriggers. A ray that starts inside a box
    // hits it at its origin with the normal against the ray, so a muzzle inside a wall
    // hits the wall; a sphere or capsule around the origin is ignored.
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      std::uint32_t layerMask = kAllLayers, bool includeTriggers = false);
    // Raycast from `from` towards `to`, no further than `to`.
    std::optional<RaycastHit> Linecast(const Vec3& from, const Vec3& to, std::uint32_t layerMask = kAllLayers,
                                       bool includeTriggers = false);
    // Colliders touching or inside the sphere, in the order of that same rule.
    std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, std::uint32_t layerMask = kAllLayers,
                                         bool includeTriggers = false);
    // The same into `out` (cleared first), for callers that reuse a buffer.
    void OverlapSphere(const Vec3& center, float radius, std::uint32_t layerMask, bool includeTriggers,
                       std::vector<Collider*>& out);

    std::optional<RaycastHit> Raycast(QueryPath path, const Vec3& origin, const Vec3& direction, float maxDistance,
                                      std::uint32_t layerMask = kAllLayers, bool includeTriggers = false);
    void OverlapSphere(QueryPath path, const Vec3& center, float radius, std::uint32_t layerMask,
                       bool includeTriggers, std::vector<Collider*>& out);

private:
    friend struct physics_detail::Impl;
    World& _world;
    std::unique_ptr<physics_detail::Impl> _impl;
};

// Registers Rigidbody and the collider types for content files.
void RegisterPhysicsComponents();

}  // namespace engine
