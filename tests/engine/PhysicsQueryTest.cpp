// Ray casts, line casts and sphere overlaps: exact hits, the start-inside rule, layer
// masks, triggers, disabled and moved colliders, and agreement between the fast path,
// the exhaustive reference and the generic path through the collision world.
#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/PhysicsTestSupport.h"

namespace physics_tests {
namespace {

using engine::kAllLayers;
using engine::LayerBit;

// Asks the same ray and sphere questions along three query paths and checks the answers, first
// against points worked out by hand, then against each other in random scenes. The hand-made cases
// build a small scene and usually loop over this list. In the random scenes the exhaustive path is
// the reference: the fast path must equal it exactly, down to the order of overlap results, while
// the generic path is allowed small, explained differences. Other tests change transforms, shapes,
// layers or enabled flags between queries, so stale placements show as wrong hits. Random scenes
// use fixed seeds, so a reported ray number means the same ray on the next run of the same build.
constexpr QueryPath kPaths[] = {QueryPath::Fast, QueryPath::Exhaustive, QueryPath::Generic};
const char* PathName(QueryPath p) {
    return p == QueryPath::Fast ? "fast" : p == QueryPath::Exhaustive ? "exhaustive" : "generic";
}
// The generic path converges iteratively; the exact ones need no slack.
float Tolerance(QueryPath p) { return p == QueryPath::Generic ? 2e-3f : 1e-4f; }

// A case builds its own scene, so shapes from one case cannot block the rays of another. The
// distance is not listed because the loop takes it from the origin and the expected point; for a
// miss, point and normal are not read.
struct RayCase {
    const char* name;
    std::function<void(PhysicsScene&)> build;
    Vec3 origin, direction;
    float maxDistance;
    const char* expected;  // object hit, "" for a miss
    Vec3 point, normal;
};

TEST(PhysicsRaycast, HitsPointAndNormalOfEachShape) {
    // The components of a unit normal turned by 45 degrees, about 0.7071.
    const float s45 = std::sqrt(0.5f);
    // Some of the answers, worked out: a ray 1 m off the centre of a sphere of radius 2 enters
    // sqrt(4 - 1) = 1.732 m before the centre. A sphere of radius 0.5 scaled by (1, 3, 1) counts
    // as radius 1.5 in every direction. A capsule's height includes its caps, so height 3 puts the
    // top at 1.5. A zero direction is a miss.
    const RayCase cases[] = {
        {"box front face", [](PhysicsScene& s) { s.Box("B", {0, 0, 5}, {2, 2, 2}); }, {0, 0, 0}, {0, 0, 1}, 100,
         "B", {0, 0, 4}, {0, 0, -1}},
        {"box top from above, direction not unit", [](PhysicsScene& s) { s.Box("B", {1, 0, 0}, {2, 4, 2}); },
         {1.5f, 10, 0.5f}, {0, -3, 0}, 100, "B", {1.5f, 2, 0.5f}, {0, 1, 0}},
        {"box turned 45 degrees hit on an edge-on face",
         [](PhysicsScene& s) {
             // Turned by 45 degrees, the box points an edge at the ray's side, sqrt(2) before its
             // centre at z = 8.586. At x = 0.3 the face has receded by another 0.3, so the hit is
             // at 8.886.
             s.Box("B", {0, 0, 10}, {2, 2, 2})->GetTransform().SetEulerAngles({0, 45, 0});
         },
         {0.3f, 0, 0}, {0, 0, 1}, 100, "B", {0.3f, 0, 10 - std::sqrt(2.0f) + 0.3f}, {s45, 0, -s45}},
        {"box scaled by its object", [](PhysicsScene& s) {
             // The scale of 4 along z makes the half depth 0.5 * 4 = 2, so the front face is at 5
             // - 2 = 3.
             s.Box("B", {0, 0, 5}, {1, 1, 1})->GetTransform().SetLocalScale({1, 1, 4});
         },
         {0, 0, 0}, {0, 0, 1}, 100, "B", {0, 0, 3}, {0, 0, -1}},
        {"box centre offset, scaled with the object",
         [](PhysicsScene& s) {
             SceneObject* o = s.Box("B", {0, 0, 5}, {1, 1, 1});
             o->GetComponent<BoxCollider>()->SetCenter({0, 0, 1});
             // The scale applies to the offset as well as the size: the centre moves to 5 + 1 * 2
             // = 7 and the half depth is 1, so the front face is at 6.
             o->GetTransform().SetLocalScale({2, 2, 2});
         },
         {0, 0, 0}, {0, 0, 1}, 100, "B", {0, 0, 6}, {0, 0, -1}},
        {"sphere head-on", [](PhysicsScene& s) { s.Sphere("S", {0, 1, 8}, 1.5f); }, {0, 1, 0}, {0, 0, 1}, 100, "S",
         {0, 1, 6.5f}, {0, 0, -1}},
        {"sphere off centre", [](PhysicsScene& s) { s.Sphere("S", {0, 0, 10}, 2); }, {1, 0, 0}, {0, 0, 1}, 100,
         "S", {1, 0, 10 - std::sqrt(3.0f)}, {0.5f, 0, -std::sqrt(3.0f) / 2}},
        {"sphere takes the largest scale axis",
         [](PhysicsScene& s) { s.Sphere("S", {0, 0, 10}, 0.5f)->GetTransform().SetLocalScale({1, 3, 1}); },
         {0, 0, 0}, {0, 0, 1}, 100, "S", {0, 0, 8.5f}, {0, 0, -1}},
        {"capsule side", [](PhysicsScene& s) { s.Capsule("C", {0, 1, 4}, 0.5f, 2); }, {0, 1.2f, 0}, {0, 0, 1}, 100,
         "C", {0, 1.2f, 3.5f}, {0, 0, -1}},
        {"capsule cap from above", [](PhysicsScene& s) { s.Capsule("C", {2, 0, 0}, 0.4f, 3); }, {2, 10, 0},
         {0, -1, 0}, 100, "C", {2, 1.5f, 0}, {0, 1, 0}},
        {"capsule laid on its side by rotation",
         [](PhysicsScene& s) { s.Capsule("C", {0, 0, 0}, 0.5f, 4)->GetTransform().SetEulerAngles({0, 0, 90}); },
         {-10, 0, 0}, {1, 0, 0}, 100, "C", {-2, 0, 0}, {-1, 0, 0}},
        {"nearest of two", [](PhysicsScene& s) {
             // The farther box is made first, so an answer by creation order instead of distance
             // would be wrong here.
             s.Box("Far", {0, 0, 9}, {1, 1, 1});
             s.Sphere("Near", {0, 0, 5}, 0.5f);
         },
         {0, 0, 0}, {0, 0, 1}, 100, "Near", {0, 0, 4.5f}, {0, 0, -1}},
        {"equal distances go to the collider made first",
         [](PhysicsScene& s) {
             // The first box's front face is at 5 - 1 = 4 and the second's at 5.5 - 1.5 = 4. The
             // ray at x = 0.2 meets both, so only the tie rule can choose between them.
             s.Box("First", {0, 0, 5}, {2, 2, 2});
             s.Box("Second", {0.5f, 0, 5.5f}, {2, 2, 3});  // same front face at z = 4
             // Going and coming back does not make it later.
             SceneObject* first = s.tw.world().Find("First");
             // Leaving and rejoining must keep the collider's place in the creation order;
             // otherwise the second box would win the tie.
             first->SetActive(false);
             first->SetActive(true);
         },
         {0.2f, 0, 0}, {0, 0, 1}, 100, "First", {0.2f, 0, 4}, {0, 0, -1}},
        {"passes beside a box", [](PhysicsScene& s) { s.Box("B", {0, 0, 5}, {2, 2, 2}); }, {1.01f, 0, 0},
         {0, 0, 1}, 100, "", {}, {}},
        {"stops short of the box", [](PhysicsScene& s) { s.Box("B", {0, 0, 5}, {2, 2, 2}); }, {0, 0, 0}, {0, 0, 1},
         3.99f, "", {}, {}},
        {"reaches the box at exactly the distance", [](PhysicsScene& s) { s.Box("B", {0, 0, 5}, {2, 2, 2}); },
         {0, 0, 0}, {0, 0, 1}, 4.0f, "B", {0, 0, 4}, {0, 0, -1}},
        {"points away", [](PhysicsScene& s) { s.Sphere("S", {0, 0, 5}, 1); }, {0, 0, 0}, {0, 0, -1}, 100, "", {},
         {}},
        {"zero direction", [](PhysicsScene& s) { s.Sphere("S", {0, 0, 0}, 1); }, {0, 0, -3}, {0, 0, 0}, 100, "", {},
         {}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        c.build(s);
        for (QueryPath path : kPaths) {
            SCOPED_TRACE(PathName(path));
            auto hit = s.physics.Raycast(path, c.origin, c.direction, c.maxDistance);
            // An empty name marks an expected miss. The loop then goes on to the next path, as
            // there is no hit to read.
            if (!*c.expected) {
                EXPECT_FALSE(hit) << "hit " << hit->collider->Object().Name();
                continue;
            }
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->collider->Object().Name(), c.expected);
            EXPECT_TRUE(Near(hit->point, c.point, Tolerance(path)));
            EXPECT_TRUE(Near(hit->normal, c.normal, Tolerance(path)));
            // Distance is in world units whatever the length of the direction: the ray with
            // direction (0, -3, 0) that starts at y = 10 and hits at y = 2 must report 8.
            EXPECT_NEAR(hit->distance, glm::length(c.point - c.origin), Tolerance(path));
        }
    }
}

TEST(PhysicsRaycast, StartingInsideABoxHitsItAtTheOrigin) {
    PhysicsScene s;
    s.Box("Wall", {0, 1, 0}, {4, 2, 0.3f});
    s.Box("Behind", {0, 1, 5}, {4, 2, 1});
    // The wall covers z from -0.15 to 0.15, so a ray from z = 0.1 starts inside it.
    const Vec3 muzzle{0.5f, 1, 0.1f};
    for (QueryPath path : kPaths) {
        SCOPED_TRACE(PathName(path));
        auto hit = s.physics.Raycast(path, muzzle, {0, 0, 2}, 50);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->Object().Name(), "Wall");
        EXPECT_EQ(hit->distance, 0.0f);
        // A tolerance of 0 asks for the origin itself. The normal points back along the ray and
        // has unit length, although the direction given has length 2.
        EXPECT_TRUE(Near(hit->point, muzzle, 0));
        EXPECT_TRUE(Near(hit->normal, {0, 0, -1}, 1e-6f));
        // Outside the wall by a hair, the same ray goes on to the next box.
        auto past = s.physics.Raycast(path, {0.5f, 1, 0.16f}, {0, 0, 1}, 50);
        // The start at z = 0.16 is only 1 cm outside the wall. It must count as outside on each
        // path, including the one that uses a collision margin.
        ASSERT_TRUE(past);
        EXPECT_EQ(past->collider->Object().Name(), "Behind");
    }
}

TEST(PhysicsRaycast, StartingInsideASphereOrCapsuleIgnoresIt) {
    PhysicsScene s;
    s.Capsule("Shooter", {0, 1, 0}, 0.4f, 1.8f);
    s.Sphere("Shield", {0, 1, 0}, 1.5f);
    s.Box("Target", {0, 1, 6}, {2, 2, 2});
    for (QueryPath path : kPaths) {
        SCOPED_TRACE(PathName(path));
        // The start is inside both the capsule and the sphere. Unlike a box, neither reports a hit
        // at the origin, so the ray goes on to the target's face at z = 5, which is 4.9 away.
        auto hit = s.physics.Raycast(path, {0, 1.3f, 0.1f}, {0, 0, 1}, 50);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->Object().Name(), "Target");
        EXPECT_NEAR(hit->distance, 4.9f, Tolerance(path));
    }
}

TEST(PhysicsRaycast, LayerMasksSelectWhatCanBeHit) {
    PhysicsScene s;
    s.Box("Default", {0, 0, 3}, {1, 1, 1}, 0);
    s.Box("Enemy", {0, 0, 6}, {1, 1, 1}, 8);
    s.Box("Wall", {0, 0, 9}, {1, 1, 1}, 9);
    struct Row {
        std::uint32_t mask;
        const char* expected;      // first along the ray
        std::size_t overlapping;   // of the three, by a sphere around them all
    };
    // One mask bit stands for one layer, and the nearest object whose bit is set wins. The sphere
    // used for the count covers z from 2 to 10 and so reaches the three boxes; only the mask
    // changes the number found.
    const Row rows[] = {
        {kAllLayers, "Default", 3},
        {~LayerBit(0), "Enemy", 2},
        {LayerBit(9), "Wall", 1},
        {LayerBit(8) | LayerBit(9), "Enemy", 2},
        {LayerBit(3), "", 0},
        {0, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mask);
        for (QueryPath path : kPaths) {
            auto hit = s.physics.Raycast(path, {0, 0, 0}, {0, 0, 1}, 100, r.mask);
            EXPECT_EQ(hit ? hit->collider->Object().Name() : "", r.expected) << PathName(path);
            EXPECT_EQ(s.OverlapNames({0, 0, 6}, 4, r.mask, false, path).size(), r.overlapping) << PathName(path);
        }
    }
    // A layer changed by game code counts at once.
    s.tw.world().Find("Default")->SetLayer(9);
    // The box now on layer 9 is nearer than the wall on the same layer, so it must win, with no
    // frame run since the change.
    EXPECT_EQ(s.HitName({0, 0, 0}, {0, 0, 1}, 100, LayerBit(9)), "Default");
}

TEST(PhysicsRaycast, TriggersCountOnlyWhenAsked) {
    PhysicsScene s;
    s.Box("Zone", {0, 0, 3}, {2, 2, 2})->GetComponent<BoxCollider>()->SetTrigger(true);
    s.Box("Wall", {0, 0, 8}, {2, 2, 2});
    for (QueryPath path : kPaths) {
        SCOPED_TRACE(PathName(path));
        // The zone is in front of the wall. The two queries differ only in the last argument, so
        // they show whether a trigger is skipped or stops the ray.
        auto solid = s.physics.Raycast(path, {0, 0, 0}, {0, 0, 1}, 100, kAllLayers, false);
        auto any = s.physics.Raycast(path, {0, 0, 0}, {0, 0, 1}, 100, kAllLayers, true);
        ASSERT_TRUE(solid && any);
        EXPECT_EQ(solid->collider->Object().Name(), "Wall");
        EXPECT_EQ(any->collider->Object().Name(), "Zone");
    }
    EXPECT_EQ(s.OverlapNames({0, 0, 3}, 0.5f), std::vector<std::string>{});
    EXPECT_EQ(s.OverlapNames({0, 0, 3}, 0.5f, kAllLayers, true), std::vector<std::string>{"Zone"});
}

TEST(PhysicsRaycast, DisabledInactiveAndDestroyedCollidersAreNotHit) {
    PhysicsScene s;
    SceneObject* front = s.Box("Front", {0, 0, 3}, {2, 2, 2});
    s.Box("Back", {0, 0, 8}, {2, 2, 2});
    auto* collider = front->GetComponent<BoxCollider>();
    const Vec3 o{0, 0, 0}, d{0, 0, 1};

    collider->SetEnabled(false);
    EXPECT_EQ(s.HitName(o, d), "Back");
    EXPECT_TRUE(s.OverlapNames({0, 0, 3}, 0.5f).empty());
    // With a reach of 5 the box behind, whose face is at 7, is out of range, so a hit could come
    // only from the disabled collider. This checks the generic path as well.
    EXPECT_FALSE(s.physics.Raycast(QueryPath::Generic, o, d, 5));
    collider->SetEnabled(true);
    EXPECT_EQ(s.HitName(o, d), "Front");

    front->SetActive(false);
    EXPECT_EQ(s.HitName(o, d), "Back");
    front->SetActive(true);
    EXPECT_EQ(s.HitName(o, d), "Front");

    // Neither the object nor its collider pointer is used after this; the checks below look only
    // at what the ray finds.
    s.tw->Destroy(front);
    s.tw.Frame();
    EXPECT_EQ(s.HitName(o, d), "Back");
    for (QueryPath path : kPaths) {
        auto hit = s.physics.Raycast(path, o, d, 100);
        EXPECT_EQ(hit ? hit->collider->Object().Name() : "", "Back") << PathName(path);
    }
}

TEST(PhysicsRaycast, TransformsMovedByGameCodeCountAtTheNextQuery) {
    PhysicsScene s;
    SceneObject* box = s.Box("Box", {0, 0, 5}, {1, 1, 1});
    SceneObject* parent = s.Object("Parent", {0, 0, 0});
    SceneObject* child = s.Sphere("Child", {0, 0, 0}, 0.5f);
    child->GetTransform().SetParent(&parent->GetTransform());
    child->GetTransform().SetLocalPosition({20, 0, 0});
    const Vec3 o{0, 0, 0};

    // Querying first matters: it makes sure the old place has been used once, so an outdated copy
    // of it would show in the next answers.
    ASSERT_EQ(s.HitName(o, {0, 0, 1}), "Box");
    // Moved, no frame in between.
    box->GetTransform().SetPosition({0, 0, -5});
    EXPECT_EQ(s.HitName(o, {0, 0, 1}), "");
    EXPECT_EQ(s.HitName(o, {0, 0, -1}), "Box");
    // Rotated and scaled.
    box->GetTransform().SetPosition({0, 0, 5});
    box->GetTransform().SetLocalScale({6, 1, 1});
    // Scaled by 6, the box reaches 3 m to either side, so a ray at x = 2.5 meets it.
    EXPECT_EQ(s.HitName({2.5f, 0, 0}, {0, 0, 1}), "Box");
    box->GetTransform().SetEulerAngles({0, 90, 0});
    EXPECT_EQ(s.HitName({2.5f, 0, 0}, {0, 0, 1}), "");
    // After the quarter turn the long side lies along z, so the front face is at 5 - 3 = 2, and
    // the box is only half a metre wide to either side in x.
    EXPECT_NEAR(s.Ray(o, {0, 0, 1})->distance, 2.0f, 1e-4f);
    // Moved through its parent.
    EXPECT_EQ(s.HitName({20, 0, -5}, {0, 0, 1}), "Child");
    parent->GetTransform().SetPosition({0, 0, 30});
    // The ray starts at z = -5 and ends at 15, well short of the child, which moved to z = 30 with
    // its parent.
    EXPECT_EQ(s.HitName({20, 0, -5}, {0, 0, 1}, 20), "");
    EXPECT_EQ(s.HitName({20, 0, 25}, {0, 0, 1}), "Child");
    // Moved through a grandparent, twice, with a query between.
    SceneObject* grand = s.Object("Grand", {0, 0, 0});
    SceneObject* middle = s.Object("Middle", {0, 0, 0});
    middle->GetTransform().SetParent(&grand->GetTransform());
    SceneObject* leaf = s.Box("Leaf", {0, 50, 0}, {1, 1, 1});
    leaf->GetTransform().SetParent(&middle->GetTransform());
    EXPECT_EQ(s.HitName({0, 60, 0}, {0, -1, 0}, 20), "Leaf");
    grand->GetTransform().SetPosition({0, 5, 0});
    // The leaf's centre is now at 50 + 5 = 55 and its top at 55.5, which is 4.5 below the ray's
    // start.
    EXPECT_NEAR(s.Ray({0, 60, 0}, {0, -1, 0}, 20)->distance, 4.5f, 1e-4f);
    grand->GetTransform().SetPosition({0, 8, 0});
    // The second move must be noticed even though a query has already used the first one: the top
    // is now at 58.5, so 1.5 remains.
    EXPECT_NEAR(s.Ray({0, 60, 0}, {0, -1, 0}, 20)->distance, 1.5f, 1e-4f);
    // A kinematic body follows its transform as well.
    SceneObject* mover = s.Sphere("Mover", {-10, 0, 0}, 0.5f);
    mover->AddComponent<Rigidbody>()->SetKinematic(true);
    mover->GetTransform().SetPosition({-10, 0, 3});
    EXPECT_EQ(s.HitName({-10, 0, 0}, {0, 0, 1}), "Mover");
    EXPECT_NEAR(s.Ray({-10, 0, 0}, {0, 0, 1})->distance, 2.5f, 1e-4f);
}

// Inside a frame moves are pushed once: the first query after the physics step sees
// what game code moved before it; what moves after it is seen from the next frame on.
// Colliders switched on or off count at once.
TEST(PhysicsRaycast, InAFrameMovesCountFromTheFirstQueryOrTheNextFrame) {
    PhysicsScene s;
    SceneObject* box = s.Box("Box", {0, 0, 5}, {1, 1, 1});
    SceneObject* wall = s.Box("Wall", {0, 0, 20}, {1, 1, 1});
    // Queries from inside Update, where the rule for moves within a frame applies. Its pointers
    // are filled in after it is added and before the first frame runs.
    struct Prober : engine::Component {
        SceneObject* box = nullptr;
        SceneObject* wall = nullptr;
        PhysicsScene* s = nullptr;
        int frame = 0;
        std::vector<std::string> seen;
        std::string Look() { return s->HitName({0, 0, 0}, {0, 0, 1}); }
        void Update() override {
            ++frame;
            if (frame == 1) {
                box->GetTransform().SetPosition({0, 0, 8});  // before the first query: counts
                // The box's front face is at 8 - 0.5 = 7.5, which std::to_string writes with six
                // decimals.
                seen.push_back(Look() + " at " + std::to_string(s->Ray({0, 0, 0}, {0, 0, 1})->distance));
                box->GetTransform().SetPosition({0, 0, -5});  // after it: next frame
                // The box has already moved behind the ray's start, but this frame's queries still
                // use the place it had at the first one.
                seen.push_back(Look());
                wall->GetComponent<BoxCollider>()->SetEnabled(false);  // at once
                seen.push_back(Look());
            } else if (frame == 2) {
                // The move from the last frame now counts, so the box is behind the ray. The wall
                // is still switched off, so nothing is hit and the name is empty.
                seen.push_back(Look());
            }
        }
    };
    auto* p = s.tw.Create("Prober")->AddComponent<Prober>();
    p->box = box;
    p->wall = wall;
    p->s = &s;
    s.tw.Frames(3);
    const std::vector<std::string> expected = {"Box at 7.500000", "Box", "Box", ""};
    EXPECT_EQ(p->seen, expected);
    // Between frames a query sees every move before it.
    box->GetTransform().SetPosition({0, 0, 3});
    // No frame has run since the box was moved to z = 3, yet its front face must be found at 2.5.
    EXPECT_NEAR(s.Ray({0, 0, 0}, {0, 0, 1})->distance, 2.5f, 1e-5f);
}

// Bodies moving every frame, the queries made inside the frames: the fast path, which
// refiles only what moved, finds exactly what testing every collider finds, over a
// city's grid and on an open floor where the bodies have no grid to be filed in.
TEST(PhysicsQueryPaths, MovingBodiesAreFoundExactlyFrameAfterFrame) {
    struct Case {
        const char* name;
        bool city;
    };
    for (const Case c : {Case{"city", true}, Case{"open floor", false}}) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        s.Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> unit(0, 1);
        if (c.city)
            for (int ix = 0; ix < 10; ++ix)
                for (int iz = 0; iz < 10; ++iz)
                    s.Box("Block", {-36 + 8.0f * float(ix), 3, -36 + 8.0f * float(iz)}, {4, 6, 4});
        std::vector<SceneObject*> movers;
        for (int i = 0; i < 60; ++i) {
            SceneObject* m = i % 3 ? s.Capsule("Mover", {0, 0, 0}, 0.4f, 1.8f) : s.Box("Mover", {0, 0, 0}, {1, 2, 1});
            m->AddComponent<Rigidbody>()->SetKinematic(true);
            movers.push_back(m);
        }
        // Moves the bodies and queries both paths inside the frame. Both queries run with no move
        // between them, so even when a move is not yet visible they must give the same answer.
        struct Driver : engine::Component {
            PhysicsScene* s = nullptr;
            std::vector<SceneObject*>* movers = nullptr;
            std::mt19937 rng{17};
            int mismatches = 0, hits = 0;
            void Update() override {
                std::uniform_real_distribution<float> u(0, 1);
                for (std::size_t i = 0; i < movers->size(); ++i) {
                    engine::Transform& t = (*movers)[i]->GetTransform();
                    // Mostly small steps; now and then far off the grid and back.
                    const bool far = u(rng) < 0.02f;
                    const Vec3 step{u(rng) - 0.5f, 0, u(rng) - 0.5f};
                    // A body thrown far off can be up to 150 m out. At its next small step the
                    // clamp brings it back to within 45 m, so bodies keep leaving the blocks and
                    // returning.
                    t.SetPosition(far ? Vec3(300 * (u(rng) - 0.5f), 1, 300 * (u(rng) - 0.5f))
                                      : glm::clamp(t.Position() + step, Vec3(-45, 1, -45), Vec3(45, 1, 45)));
                    t.SetEulerAngles({0, 360 * u(rng), 0});
                    // A query after each move, as bots look about.
                    const Vec3 o{90 * (u(rng) - 0.5f), 0.5f + 2 * u(rng), 90 * (u(rng) - 0.5f)};
                    const float a = 6.2831853f * u(rng);
                    const Vec3 d{std::cos(a), 0.1f * (u(rng) - 0.5f), std::sin(a)};
                    auto fast = s->physics.Raycast(QueryPath::Fast, o, d, 40);
                    auto exact = s->physics.Raycast(QueryPath::Exhaustive, o, d, 40);
                    // Counts only hits on movers, since rays that meet nothing but blocks or
                    // ground would say nothing about refiling moving bodies.
                    hits += exact.has_value() && exact->collider->Object().Name() == "Mover";
                    // Distances are compared without a tolerance. Both paths must pick the same
                    // collider and compute the same value for it.
                    if (bool(fast) != bool(exact) || (fast && (fast->collider != exact->collider ||
                                                               fast->distance != exact->distance)))
                        ++mismatches;
                    std::vector<Collider*> a1, a2;
                    s->physics.OverlapSphere(QueryPath::Fast, o, 3, kAllLayers, false, a1);
                    s->physics.OverlapSphere(QueryPath::Exhaustive, o, 3, kAllLayers, false, a2);
                    // Comparing the vectors also compares their order, so finding the same
                    // colliders in another order counts as a mismatch.
                    mismatches += a1 != a2;
                }
            }
        };
        for (SceneObject* m : movers)
            m->GetTransform().SetPosition({90 * (unit(rng) - 0.5f), 1, 90 * (unit(rng) - 0.5f)});
        auto* d = s.tw.Create("Driver")->AddComponent<Driver>();
        d->s = &s;
        d->movers = &movers;
        // Sixty frames with sixty movers make 3600 rays and as many spheres, each asked along both
        // paths.
        s.tw.Frames(60);
        EXPECT_EQ(d->mismatches, 0);
        EXPECT_GT(d->hits, 50) << "the rays should meet the movers often";
    }
}

TEST(PhysicsRaycast, ShapeChangesCountAtTheNextQuery) {
    PhysicsScene s;
    SceneObject* o = s.Sphere("S", {0, 0, 10}, 1);
    // Each change below follows a query, so the old shape has been used before it is replaced. The
    // surface goes from 10 - 1 = 9 to 10 - 3 = 7, and with the centre moved to z = 8, to 5.
    EXPECT_NEAR(s.Ray({0, 0, 0}, {0, 0, 1})->distance, 9.0f, 1e-4f);
    o->GetComponent<SphereCollider>()->SetRadius(3);
    EXPECT_NEAR(s.Ray({0, 0, 0}, {0, 0, 1})->distance, 7.0f, 1e-4f);
    o->GetComponent<SphereCollider>()->SetCenter({0, 0, -2});
    EXPECT_NEAR(s.Ray({0, 0, 0}, {0, 0, 1})->distance, 5.0f, 1e-4f);
}

TEST(PhysicsLinecast, EndsAtItsEndPoint) {
    PhysicsScene s;
    s.Box("Near", {0, 0, 4}, {1, 1, 1});
    s.Box("Far", {10, 0, 4}, {1, 1, 1});
    struct Row {
        Vec3 from, to;
        const char* expected;
    };
    // The near box's front face is at z = 3.5: a line ending at 3.4 misses it and one ending
    // exactly at 3.5 hits, so the end point belongs to the line. A line without length hits
    // nothing.
    const Row rows[] = {
        {{0, 0, 0}, {0, 0, 10}, "Near"},
        {{0, 0, 0}, {0, 0, 3.4f}, ""},
        {{0, 0, 0}, {0, 0, 3.5f}, "Near"},
        {{10, 0, 10}, {10, 0, 0}, "Far"},
        {{0, 0, 0}, {0, 0, 0}, ""},
    };
    for (const Row& r : rows) {
        auto hit = s.physics.Linecast(r.from, r.to);
        EXPECT_EQ(hit ? hit->collider->Object().Name() : "", r.expected) << Text(r.from) << " -> " << Text(r.to);
    }
}

TEST(PhysicsOverlapSphere, IsExactNotBoundingBoxes) {
    PhysicsScene s;
    s.Box("Box", {0, 0, 0}, {2, 2, 2});                           // corner at (1, 1, 1)
    s.Sphere("Ball", {10, 0, 0}, 1);                              // surface at x = 9
    s.Capsule("Pill", {20, 0, 0}, 0.5f, 3)->GetTransform().SetEulerAngles({0, 0, 90});  // along x
    // The length of (1, 1, 1). Dividing by it places a sphere at a chosen distance from the box
    // corner along the diagonal.
    const float diag = std::sqrt(3.0f);
    struct Row {
        const char* name;
        Vec3 centre;
        float radius;
        std::vector<std::string> expected;
    };
    // The misses are close enough that rough tests would report them. The first sphere is about
    // 0.617 from the corner with a radius of 0.6. The capsule's end cap is centred at x = 21, and
    // the point beside it is 0.72 * sqrt(2) = 1.018 away, just over the radii's sum of 1. The
    // point at y = z = 0.45 is 0.636 from the axis, over 0.5 + 0.1.
    const Row rows[] = {
        {"near a box corner, bounding boxes overlap", Vec3(1 + 0.6f / diag + 0.01f), 0.6f, {}},
        {"touching a box corner", Vec3(1) + Vec3(0.55f / diag), 0.6f, {"Box"}},
        {"inside the box", {0.2f, 0.1f, 0}, 0.1f, {"Box"}},
        {"a hair from a face", {1.51f, 0, 0}, 0.5f, {}},
        {"just over a face", {1.49f, 0, 0}, 0.5f, {"Box"}},
        {"a hair from the ball", {7.49f, 0, 0}, 1.5f, {}},
        {"into the ball", {7.6f, 0, 0}, 1.5f, {"Ball"}},
        {"beside the end of the capsule", {21.72f, 0.72f, 0}, 0.5f, {}},
        {"past the capsule's body, within its box", {20, 0.45f, 0.45f}, 0.1f, {}},
        {"on the capsule's body", {20, 0.6f, 0}, 0.15f, {"Pill"}},
        {"all three, in creation order", {10, 0, 0}, 10.6f, {"Box", "Ball", "Pill"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (QueryPath path : kPaths)
            EXPECT_EQ(s.OverlapNames(r.centre, r.radius, kAllLayers, false, path), r.expected) << PathName(path);
    }
}

// Whether a hit lies within `band` of an edge of a box collider. The generic path
// rounds box edges by the collision margin (4 cm), so there it may differ.
bool NearBoxEdge(const RaycastHit& h, float band) {
    // Only boxes have edges, so a sphere or capsule gives null here and the answer is false.
    const auto* box = dynamic_cast<const BoxCollider*>(h.collider);
    if (!box) return false;
    const engine::Transform& t = box->Object().GetTransform();
    const Vec3 scale = t.LossyScale();
    // The centre offset is scaled before it is rotated, the same placement that the ray cases
    // above expect of a scaled box.
    const Vec3 centre = t.Position() + t.Rotation() * (box->Center() * scale);
    const Vec3 local = glm::inverse(t.Rotation()) * (h.point - centre);
    // The absolute value keeps the half sizes positive under a mirrored scale, so the comparison
    // with the point's distance from the centre still works.
    const Vec3 half = box->Size() * glm::abs(scale) * 0.5f;
    int atFace = 0;
    // Counts the axes on which the point is within the band of a face. With half sizes of 1 and a
    // band of 0.05, (0.97, -1, 0.2) counts two and is near an edge, while (0, -1, 0.2) counts one
    // and is on a plain face.
    for (int i = 0; i < 3; ++i) atFace += std::abs(local[i]) >= half[i] - band;
    return atFace >= 2;
}

// A random scene of every shape kind, turned, scaled, static and moving, and many
// random rays: the fast path must give exactly the exhaustive answer, and the generic
// path the same hit except where its rounded box edges or its tolerance explain it.
TEST(PhysicsQueryPaths, AgreeOnManyRandomRays) {
    PhysicsScene s;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-30, 30), unit(-1, 1), size(0.3f, 6), angle(0, 360);
    for (int i = 0; i < 150; ++i) {
        const Vec3 p{pos(rng), pos(rng) * 0.3f, pos(rng)};
        std::string name = std::to_string(i);
        SceneObject* o;
        // Cycles through box, sphere and capsule. The layer set below uses the same remainder, so
        // boxes are on layer 0, spheres on 1 and capsules on 2.
        switch (i % 3) {
            case 0: o = s.Box(name, p, {size(rng), size(rng), size(rng)}); break;
            case 1: o = s.Sphere(name, p, size(rng) * 0.4f); break;
            default: o = s.Capsule(name, p, size(rng) * 0.2f, size(rng)); break;
        }
        o->GetTransform().SetEulerAngles({angle(rng), angle(rng), angle(rng)});
        // Scales of 0.5 to 1.5 that differ by axis, so the rules for stretched spheres and
        // capsules are compared as well.
        if (i % 5 == 0) o->GetTransform().SetLocalScale({1 + unit(rng) * 0.5f, 1 + unit(rng) * 0.5f, 1.3f});
        // Without gravity these bodies stay in the area that the rays cover, while overlaps can
        // still push them about.
        if (i % 4 == 0) o->AddComponent<Rigidbody>()->SetUseGravity(false);
        if (i % 7 == 0) o->GetComponent<Collider>()->SetTrigger(true);
        o->SetLayer(i % 3);
    }
    s.tw.Frames(3);  // bodies have stepped, been written back and moved

    const int rays = 4000;
    int hits = 0, explained = 0;
    for (int i = 0; i < rays; ++i) {
        const Vec3 o{pos(rng), pos(rng) * 0.3f, pos(rng)};
        const Vec3 d{unit(rng), unit(rng) * 0.5f, unit(rng)};
        const float reach = i % 2 ? 80.0f : 8.0f;
        // Every fifth ray leaves out layer 0, which is where the boxes are, so it sees only
        // spheres and capsules.
        const std::uint32_t mask = i % 5 == 0 ? LayerBit(1) | LayerBit(2) : kAllLayers;
        const bool triggers = i % 3 == 0;
        auto fast = s.physics.Raycast(QueryPath::Fast, o, d, reach, mask, triggers);
        auto exact = s.physics.Raycast(QueryPath::Exhaustive, o, d, reach, mask, triggers);
        // An assertion rather than an expectation, as the lines below read both results and need
        // them to be both hits or both misses.
        ASSERT_EQ(bool(fast), bool(exact)) << "ray " << i;
        if (fast) {
            ++hits;
            ASSERT_EQ(fast->collider, exact->collider) << "ray " << i;
            ASSERT_EQ(fast->distance, exact->distance) << "ray " << i;
            ASSERT_EQ(fast->normal, exact->normal) << "ray " << i;
            ASSERT_EQ(fast->point, exact->point) << "ray " << i;
        }

        auto ref = s.physics.Raycast(QueryPath::Generic, o, d, reach, mask, triggers);
        // The generic path agrees when it finds the same collider within 1 cm with a similar
        // normal. The normal is not compared for a ray that starts inside a box, where the
        // distance is 0.
        const bool same = fast && ref && fast->collider == ref->collider &&
                          std::abs(fast->distance - ref->distance) < 0.01f &&
                          (Near(fast->normal, ref->normal, 0.05f) || fast->distance == 0);
        if (same || (!fast && !ref)) continue;
        // The band of 5 cm is slightly wider than the 4 cm by which the generic path rounds box
        // edges, so a difference caused by that rounding is inside it.
        const bool edge = (fast && NearBoxEdge(*fast, 0.05f)) || (ref && NearBoxEdge(*ref, 0.05f));
        // Close to the end of the ray, a difference of a few millimetres decides between a hit and
        // a miss.
        const bool atEnd = (fast && fast->distance > reach - 0.01f) || (ref && ref->distance > reach - 0.01f);
        // Two surfaces within 1 cm of each other may be picked in either order, so a different
        // collider at nearly the same distance is accepted.
        const bool tie = fast && ref && std::abs(fast->distance - ref->distance) < 0.01f;
        // A ray that only grazes a shape: the exact hit comes in nearly tangent, or the
        // generic one lies within millimetres of a shape the exact ray just misses.
        bool graze = fast && std::abs(glm::dot(fast->normal, glm::normalize(d))) < 0.05f;
        if (ref && !graze) {
            std::vector<Collider*> around;
            // Asks the exact overlap test which shapes are within 3 mm of the generic hit. All
            // layers and triggers are included so that the collider in question cannot be filtered
            // out.
            s.physics.OverlapSphere(QueryPath::Exhaustive, ref->point, 0.003f, kAllLayers, true, around);
            // This counts as a graze only if the generic hit really is at its collider's surface
            // and the exact ray either missed everything or went on to something farther away.
            graze = std::find(around.begin(), around.end(), ref->collider) != around.end() &&
                    (!fast || fast->distance > ref->distance);
        }
        EXPECT_TRUE(edge || atEnd || tie || graze) << "ray " << i << ": fast "
                                          << (fast ? fast->collider->Object().Name() : "-") << " at "
                                          << (fast ? fast->distance : -1) << ", generic "
                                          << (ref ? ref->collider->Object().Name() : "-") << " at "
                                          << (ref ? ref->distance : -1);
        ++explained;
    }
    EXPECT_GT(hits, rays / 10) << "the scene is dense enough for the comparison to mean something";
    // Limits the explained differences to fewer than 80 of 4000 rays. Without the limit, a generic
    // path that was often wrong near edges would still pass.
    EXPECT_LT(explained, rays / 50);

    // The overlap comparison alternates between counting and skipping triggers, so both filters
    // are compared in the same scene.
    for (int i = 0; i < 500; ++i) {
        const Vec3 c{pos(rng), pos(rng) * 0.3f, pos(rng)};
        const float r = size(rng);
        std::vector<Collider*> fast, exact;
        s.physics.OverlapSphere(QueryPath::Fast, c, r, kAllLayers, i % 2 == 0, fast);
        s.physics.OverlapSphere(QueryPath::Exhaustive, c, r, kAllLayers, i % 2 == 0, exact);
        ASSERT_EQ(fast, exact) << "sphere " << i;
    }
}

// A street grid like the match map (blocks, long walls across several blocks, turned
// kiosks, characters), where the fast path walks many cells: every ray, short or long,
// must find exactly what testing every collider finds.
TEST(PhysicsQueryPaths, FastPathIsExactInAStreetGrid) {
    PhysicsScene s;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0, 1);
    s.Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
    for (int ix = 0; ix < 12; ++ix)
        for (int iz = 0; iz < 12; ++iz) {
            const float h = 3 + 20 * unit(rng);
            // Half the height as the centre puts each block on the ground at y = 0. Widths of 4 to
            // 6 m at a spacing of 8 m leave streets 2 to 4 m wide.
            s.Box("Block", {-44 + 8.0f * float(ix), h / 2, -44 + 8.0f * float(iz)},
                  {4 + 2 * unit(rng), h, 4 + 2 * unit(rng)});
        }
    for (int i = 0; i < 10; ++i) {
        // At 30 to 50 m long, a wall spans several blocks, and its random turn makes it cross them
        // at an angle.
        SceneObject* wall = s.Box("Wall", {-40 + 9.0f * float(i), 1.5f, 4.0f * (unit(rng) - 0.5f)},
                                  {0.4f, 3, 30 + 20 * unit(rng)});
        wall->GetTransform().SetEulerAngles({0, 360 * unit(rng), 0});
        SceneObject* kiosk = s.Box("Kiosk", {-48 + 96 * unit(rng), 1, -48 + 96 * unit(rng)}, {1.5f, 2, 1.5f});
        kiosk->GetTransform().SetEulerAngles({0, 360 * unit(rng), 0});
        s.Sphere("Ball", {-48 + 96 * unit(rng), 0.5f, -48 + 96 * unit(rng)}, 0.5f);
    }
    for (int i = 0; i < 40; ++i) {
        SceneObject* c = s.Capsule("Character", {-50 + 100 * unit(rng), 0, -50 + 100 * unit(rng)}, 0.4f, 1.8f);
        c->GetComponent<CapsuleCollider>()->SetCenter({0, 0.9f, 0});
        c->AddComponent<Rigidbody>()->SetKinematic(true);
    }
    s.tw.Frame();
    std::vector<SceneObject*> kiosks;
    for (BoxCollider* b : s.tw->FindObjectsOfType<BoxCollider>())
        if (b->Object().Name() == "Kiosk") kiosks.push_back(&b->Object());
    // Stops the test if the kiosks were not found, because the loop below takes a remainder by
    // their number and must not divide by zero.
    ASSERT_EQ(kiosks.size(), 10u);
    for (int i = 0; i < 20000; ++i) {
        // Now and then game code carries a kiosk off, between two queries.
        if (i % 1000 == 999) {
            // Happens at rays 999, 1999 and so on, twenty times in all, so each of the ten kiosks
            // is moved twice. No frame runs in between, so the very next ray must find it in its
            // new place.
            SceneObject* k = kiosks[static_cast<std::size_t>(i / 1000) % kiosks.size()];
            k->GetTransform().SetPosition({-48 + 96 * unit(rng), 1, -48 + 96 * unit(rng)});
        }
        // Origins reach 60 m out while the blocks end at about 47, so some rays start outside the
        // street grid and enter it.
        const Vec3 o{-60 + 120 * unit(rng), 0.2f + 6 * unit(rng), -60 + 120 * unit(rng)};
        const float a = 6.2831853f * unit(rng);
        const Vec3 d{std::cos(a), 0.3f * (unit(rng) - 0.6f), std::sin(a)};
        // Three lengths in turn: shorter than one street spacing, a little over two, and long
        // enough to cross the whole grid.
        const float reach = i % 3 == 0 ? 2.5f : i % 3 == 1 ? 18.0f : 200.0f;
        auto fast = s.physics.Raycast(QueryPath::Fast, o, d, reach);
        auto exact = s.physics.Raycast(QueryPath::Exhaustive, o, d, reach);
        ASSERT_EQ(bool(fast), bool(exact)) << "ray " << i;
        if (!fast) continue;
        ASSERT_EQ(fast->collider, exact->collider) << "ray " << i;
        ASSERT_EQ(fast->distance, exact->distance) << "ray " << i;
    }
    for (int i = 0; i < 2000; ++i) {
        const Vec3 c{-60 + 120 * unit(rng), 6 * unit(rng), -60 + 120 * unit(rng)};
        const float r = 0.2f + 4 * unit(rng);
        std::vector<Collider*> fast, exact;
        s.physics.OverlapSphere(QueryPath::Fast, c, r, kAllLayers, false, fast);
        s.physics.OverlapSphere(QueryPath::Exhaustive, c, r, kAllLayers, false, exact);
        // Compares the lists in order, so no collider may be missing, repeated or out of place.
        ASSERT_EQ(fast, exact) << "sphere " << i;
    }
}

// Sizes and places no level would have (a content file's 1e308, a scale that overflows,
// not-a-number) must neither index the query structures out of range nor spoil the
// answers about the sane colliders around them.
TEST(PhysicsQueryPaths, AbsurdShapesNeitherBreakTheGridNorHideTheSaneOnes) {
    PhysicsScene s;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0, 1);
    s.Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
    for (int ix = 0; ix < 10; ++ix)
        for (int iz = 0; iz < 10; ++iz)
            s.Box("Block", {-36 + 8.0f * float(ix), 4, -36 + 8.0f * float(iz)}, {4 + 2 * unit(rng), 8, 4 + 2 * unit(rng)});
    constexpr int kOdd = 5;  // the absurd ones' layer
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Odd {
        const char* name;
        std::function<void(PhysicsScene&)> make;
    };
    const Odd odd[] = {
        {"infinite box", [&](PhysicsScene& p) { p.Box("Odd", {3, 1, 3}, {inf, inf, inf}, kOdd); }},
        {"largest float box", [&](PhysicsScene& p) { p.Box("Odd", {-3, 1, 3}, {3e38f, 3e38f, 3e38f}, kOdd); }},
        {"not-a-number box", [&](PhysicsScene& p) { p.Box("Odd", {3, 1, -3}, {nan, 2, 2}, kOdd); }},
        {"huge sphere", [&](PhysicsScene& p) { p.Sphere("Odd", {0, 2, 0}, 1e30f, kOdd); }},
        {"overflowing scale", [&](PhysicsScene& p) {
             // Multiplying 1e20 or 1e25 by 1e30 goes past the largest float, about 3.4e38, so the
             // scaled sizes become infinite even though each number is finite.
             p.Capsule("Odd", {9, 1, 9}, 1e20f, 1e25f, kOdd)->GetTransform().SetLocalScale({1e30f, 1e30f, 1e30f});
         }},
        {"far away", [&](PhysicsScene& p) { p.Box("Odd", {1e30f, 0, -1e30f}, {1, 1, 1}, kOdd); }},
        {"at infinity", [&](PhysicsScene& p) { p.Sphere("Odd", {inf, 0, 0}, 1, kOdd); }},
        {"nowhere", [&](PhysicsScene& p) { p.Box("Odd", {nan, nan, nan}, {1, 1, 1}, kOdd); }},
    };
    for (const Odd& o : odd) o.make(s);
    // Moving ones too: filed with the bodies, over the same grid.
    for (const Odd& o : odd) {
        o.make(s);
        // Relies on the search listing the newest collider last, so that the body is added to the
        // shape made on the line above.
        s.tw->FindObjectsOfType<Collider>().back()->Object().AddComponent<Rigidbody>()->SetKinematic(true);
    }
    s.tw.Frame();
    // Every layer bit except the odd shapes' own, so these queries must answer as if those shapes
    // did not exist.
    const std::uint32_t sane = kAllLayers & ~LayerBit(kOdd);
    for (int i = 0; i < 3000; ++i) {
        const Vec3 origin{-50 + 100 * unit(rng), 0.2f + 10 * unit(rng), -50 + 100 * unit(rng)};
        const float a = 6.2831853f * unit(rng);
        const Vec3 d{std::cos(a), 0.4f * (unit(rng) - 0.7f), std::sin(a)};
        // The second mask lets the odd shapes be hit as well. What they answer is not fixed here,
        // only that both paths agree on it.
        for (std::uint32_t mask : {sane, kAllLayers}) {
            auto fast = s.physics.Raycast(QueryPath::Fast, origin, d, 60, mask);
            auto exact = s.physics.Raycast(QueryPath::Exhaustive, origin, d, 60, mask);
            ASSERT_EQ(bool(fast), bool(exact)) << "ray " << i;
            if (!fast) continue;
            ASSERT_EQ(fast->collider, exact->collider) << "ray " << i;
            // A not-a-number distance would fail this even if both paths returned it, because such
            // a value never equals itself.
            ASSERT_EQ(fast->distance, exact->distance) << "ray " << i;
            if (mask == sane) {
                EXPECT_NE(fast->collider->Object().Name(), "Odd");
            }
        }
        std::vector<Collider*> fast, exact;
        s.physics.OverlapSphere(QueryPath::Fast, origin, 3, sane, false, fast);
        s.physics.OverlapSphere(QueryPath::Exhaustive, origin, 3, sane, false, exact);
        ASSERT_EQ(fast, exact) << "sphere " << i;
    }
    // The sane ones are still found where they are.
    EXPECT_EQ(s.HitName({-36, 20, -36}, {0, -1, 0}, 100, sane), "Block");
    // The outermost blocks are centred at -36 and 36 and reach 3 m at most, so a ray down at (-40,
    // 40) passes beside them and must land on the ground.
    EXPECT_EQ(s.HitName({-40, 20, 40}, {0, -1, 0}, 100, sane), "Ground");
}

}  // namespace
}  // namespace physics_tests
