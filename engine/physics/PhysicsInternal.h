// What the physics service keeps per object and per collider, and the simulation it
// drives. Internal to engine/physics: with ProxyPairCache.h and DynamicsWorld.h, the
// only header that includes Bullet. The parts live in PhysicsRecords.cpp (membership,
// bodies, query shapes), PhysicsStep.cpp (the frame), PhysicsResting.cpp (frozen
// resting bodies), PhysicsJoints.cpp and PhysicsQueries.cpp.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/ProxyPairCache.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeQueries.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A Bullet object's user pointer is its Record; the user index says which part it is:
// a slot number (>= 0) for a collider with an object of its own, or one of these.
enum : int { kBodyObject = -1, kPlaceholderBody = -2 };

struct Record;

inline constexpr std::uint64_t kNever = ~std::uint64_t(0);

// One registered collider.
struct Slot {
    Collider* collider = nullptr;
    Record* record = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    // Static colliders and triggers have an object of their own; the solid colliders
    // of a body are children of its compound shape instead.
    std::unique_ptr<btCollisionObject> object;
    Vec3 offset{0};  // shape centre from the object's origin, scaled, object axes
    int child = -1;  // index in the record's compound
    // The shape's size as built (QueryShape's kind and half): moves keep it.
    ShapeKind kind = ShapeKind::Box;
    Vec3 half{0};
};

// One scene object with colliders or a Rigidbody.
struct Record {
    SceneObject* object = nullptr;
    Rigidbody* rigidbody = nullptr;
    std::vector<Collider*> colliders;  // registration order
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;  // mass carrier of a body without solids
    std::vector<std::uint32_t> children;              // compound child index -> slot
    // The pose last pushed or written back.
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    // The body's pose as the simulation last reported it (NaN: not yet).
    Vec3 simulatedPosition{std::numeric_limits<float>::quiet_NaN()};
    Quat simulatedRotation{1, 0, 0, 0};
    int layer = 0;
    // A static record game code has moved: its shapes are filed with the moving ones,
    // so that moving it again does not lay the query grid out anew.
    bool moves = false;
    // A kinematic body without colliders and without a joint to a dynamic body touches
    // nothing and nothing touches it (the limbs of a living character): it has no
    // Bullet body, its transform is not watched and no scan visits it, until it turns
    // dynamic, gains a collider or a joint needs it.
    bool dormant = false;
    bool watched = false;  // holds one watcher on the object's transform
    // The body was asleep when last written back: until it wakes, nothing to write.
    bool restWritten = false;
    // The fixed step since which its body has slept without a break (kNever: awake).
    std::uint64_t asleepSince = kNever;
    // Non-zero while the body rests frozen with the others of its group: a static
    // object in the simulation until something thaws them (PhysicsResting.cpp).
    std::uint32_t frozenGroup = 0;

    bool Dynamic() const;
};

// One registered joint; its constraint exists while both bodies are in the simulation.
struct JointLink {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    bool warned = false;  // about a joint that cannot hold, once
    // Its constraint is out of the simulation while its bodies rest frozen; it goes
    // back, frames and all, when they thaw.
    bool parked = false;
    // The objects of its two ends as last looked up; it is filed under both.
    const SceneObject* self = nullptr;
    const SceneObject* other = nullptr;  // null: no connected body yet
};

// Whether two records are one body: the same object, or a body and a collider without
// a body of its own somewhere below it.
bool SameBody(const Record* a, const Record* b);

// Broadphase pairs worth a narrowphase during the step: contact-responding objects,
// not both static or kinematic, on layers that collide.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};
bool TriggerMayReport(const btCollisionObject& a, const btCollisionObject& b);
// The dispatcher's near callback: skips the pairs of one body (see SameBody).
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

struct PairKey {
    std::uint32_t low, high;  // collider serials
    friend auto operator<=>(const PairKey&, const PairKey&) = default;
};
struct TouchingPair {
    PairKey key;
    Collider* low;
    Collider* high;
};

struct Impl {
    Impl(World& world, const PhysicsSettings& settings);
    ~Impl();

    static Impl* Of(World& world);

    // ---- membership (PhysicsRecords.cpp)
    void RegisterCollider(Collider& c);
    void UnregisterCollider(Collider& c, bool deliverExits);
    void ColliderChanged(Collider& c);
    void RegisterBody(Rigidbody& rb);
    void UnregisterBody(Rigidbody& rb);
    void BodyChanged(Rigidbody& rb);
    void SwitchKinematic(Rigidbody& rb);
    void DetachAll();  // the service is going away: forget everything, no events

    Record& RecordFor(SceneObject& o);
    void DropRecordIfEmpty(Record& r);
    void Watch(Record& r, bool watch);
    bool NeedsBody(const Record& r);
    void Build(Record& r);
    void TearDown(Record& r);
    void ApplyBodyProperties(Record& r);
    void ReadPose(const Record& r, Vec3& p, Quat& q, Vec3& s) const;
    void PlaceParts(Record& r, bool moveBody);  // Bullet objects and query shapes follow r's pose
    void UpdateQueryShapes(Record& r);
    void ShapeChanged(std::uint32_t slot);  // queues the slot for refiling in the query structures
    void UpdateFilters(Record& r);
    // Sleeping bodies paired with `o` in the broadphase (resting on it or against it)
    // wake: when it moves, changes layer or leaves they would hang where it was.
    void WakeTouching(const btCollisionObject& o);
    std::pair<int, int> FilterOf(int layer) const;
    Collider* ColliderOf(const btCollisionObject* o, int childIndex) const;
    static std::size_t SlotOf(const Collider& c) { return c._slot; }
    static Record* RecordOf(const Rigidbody* rb) { return rb ? rb->_record : nullptr; }

    // ---- joints (PhysicsJoints.cpp)
    void RegisterJoint(Joint& j);
    void UnregisterJoint(Joint& j);
    void LinkJoints(const SceneObject& o);  // joints at o waiting for a body that now has one
    void UnlinkJoints(Record& r);           // before r's body goes: their constraints go first
    bool Link(JointLink& link);
    // The record at the far end of a joint filed under `o`, or null.
    Record* OtherEnd(JointLink& link, const SceneObject& o);
    bool HasDynamicPartner(const Record& r);
    // A body turned dynamic: kinematic bodies jointed to it leave their dormancy.
    void WakePartners(Record& r);
    // A body turned kinematic: partners that only stayed for it go dormant again.
    void SleepPartners(Record& r);
    void FileJoint(JointLink& link, const SceneObject* o);
    void UnfileJoint(JointLink& link, const SceneObject* o);
    void RefreshOtherEnd(JointLink& link);

    // ---- resting bodies (PhysicsResting.cpp)
    // Groups of bodies (islands) asleep for long enough turn into static objects.
    void FreezeResting();
    // Frozen bodies an awake body's box reached thaw, still asleep: contact decides.
    void ThawNearAwake();
    // Thaws the frozen group of r (asleep, or awake with `wake`).
    void Thaw(Record& r, bool wake);
    void FreezeBody(Record& r, std::uint32_t group);
    void ThawBody(Record& r);
    // The body forces may act on (r dynamic and in the simulation), thawed and awake.
    btRigidBody* PushableBody(Record* r);

    // ---- frame (PhysicsStep.cpp)
    void Step(float gameDeltaTime);
    // Pushes the poses game code gave to transforms (and layer changes) since the last
    // scan, and where bodies written back carried the objects below them.
    void Scan();
    void SyncForQuery();
    void WriteBack();
    void UpdateTriggers();
    void DeliverTrigger(Collider& a, Collider& b, bool enter);

    // ---- queries (PhysicsQueries.cpp)
    void EnsureTrees();
    void Refile(std::uint32_t slot);
    void RefreshBroadphaseBoxes();
    std::uint32_t NextQueryStamp();
    std::optional<RaycastHit> Raycast(QueryPath path, const Vec3& origin, const Vec3& direction, float maxDistance,
                                      std::uint32_t mask, bool triggers);
    void OverlapSphere(QueryPath path, const Vec3& center, float radius, std::uint32_t mask, bool triggers,
                       std::vector<Collider*>& out);

    World& world;
    PhysicsSettings settings;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<ProxyPairCache> pairCache;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<DynamicsWorld> dynamics;
    PairFilter pairFilter;

    std::vector<std::unique_ptr<Record>> records;  // registration order
    std::unordered_map<const SceneObject*, Record*> recordOf;
    std::vector<Slot> slots;
    std::vector<QueryShape> shapes;  // by slot
    std::vector<std::uint32_t> freeSlots;

    // Query structures. The grid is laid out by the static colliders, lazily, when
    // they change; the shapes of bodies (and of moved static colliders) are refiled one
    // by one as they move, over the grid or, outside its cells, in a tree that follows
    // them. `changedShapes` lists the slots to refile at the next query.
    Grid grid;
    ShapeSet staticRest, bodyRest;
    std::vector<std::uint32_t> bodyRestItems;
    std::vector<std::uint32_t> bodyRestPlace;  // by slot: index in bodyRestItems, or ~0
    std::vector<std::uint32_t> changedShapes;
    std::vector<std::uint8_t> shapeQueued;     // by slot
    std::vector<std::uint32_t> scratchItems, scratchRest;
    bool staticMembersChanged = true, staticMoved = false;
    bool bodyRestMembersChanged = false, bodyRestMoved = false;
    // Per shape: the query that last tested it, so a shape in several cells is tested once.
    std::vector<std::uint32_t> visited;
    std::uint32_t queryStamp = 0;

    std::vector<std::unique_ptr<JointLink>> joints;  // registration order
    std::size_t unlinkedJoints = 0;
    // Joints by the objects of their ends (looked up, never walked), and those that had
    // no connected body when last looked at.
    std::unordered_map<const SceneObject*, std::vector<JointLink*>> jointsAt;
    std::vector<JointLink*> looseJoints;
    std::vector<JointLink*> scratchLinks;

    std::array<std::uint32_t, 32> matrix;
    std::map<PairKey, TouchingPair> touching;  // trigger pairs whose enter was delivered
    // The slots of the trigger colliders in the simulation, so a frame's trigger check
    // walks them and not every collider.
    std::vector<std::uint32_t> triggerSlots;
    std::map<std::uint32_t, std::vector<Record*>> frozenGroups;
    std::uint32_t lastFrozenGroup = 0;
    bool detaching = false;  // the service is going away: nothing to wake
    struct RestCandidate {
        int island;
        bool rested;
        Record* record;
    };
    std::vector<RestCandidate> scratchResting;
    std::vector<btCollisionObject*> scratchNear;
    std::vector<Record*> scratchThaw;

    std::uint64_t seenChanges = ~std::uint64_t(0);
    // The step leaves the broadphase boxes of the bodies it moved where they were before
    // it; those who look through the broadphase (triggers, the generic query path)
    // bring them up to date first, once.
    bool broadphaseBoxesStale = false;
    bool queriedSinceStep = false;  // this frame's queries have pushed game code's moves
    double accumulator = 0;
    std::uint64_t stepCount = 0;
    std::vector<std::pair<Collider*, Collider*>> scratchFound;
    std::vector<TouchingPair> scratchNow;
    std::vector<btCollisionObject*> scratchPartners;
    // The last exact test of each trigger pair and what it found: a pair neither side
    // of which has moved since (a coin by the body it fell from, a weapon beside a
    // resting corpse) is not tested again. Forgotten whenever any collider comes or
    // goes, so no entry outlives what it names.
    struct TriggerMemo {
        btTransform trigger, other;
        std::vector<std::pair<Collider*, Collider*>> found;
        std::uint64_t frame = 0;
    };
    struct ObjectPairHash {
        std::size_t operator()(const std::pair<const void*, const void*>& k) const noexcept {
            const auto a = reinterpret_cast<std::uintptr_t>(k.first), b = reinterpret_cast<std::uintptr_t>(k.second);
            return std::hash<std::uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
        }
    };
    std::unordered_map<std::pair<const void*, const void*>, TriggerMemo, ObjectPairHash> triggerMemos;
    std::uint64_t triggerFrame = 0;
    // A contact came or went since the last delivery (or the memos were forgotten).
    bool triggerContactsChanged = true;
    std::vector<PairKey> scratchEnded;
    std::vector<const QueryShape*> scratchHits;
    std::vector<SceneObject*> scratchMoved;
};

}  // namespace engine::physics_detail
