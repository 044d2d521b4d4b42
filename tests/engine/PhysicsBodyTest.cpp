// Rigid bodies: gravity, drag and terminal speed, resting contact, the kinematic
// switch, forces, impulses and explosions, the collision matrix, fixed stepping,
// determinism, content fields and the service's lifetime.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Content.h"
#include "tests/engine/PhysicsTestSupport.h"

namespace physics_tests {
namespace {

// Runs small physics scenes for a set amount of game time and compares where bodies end up, and
// how fast they move, with values worked out from gravity, mass and the step length. A scene is
// usually built collider first, Body() then adds the rigid body, the test changes its settings,
// and frames are run before transforms and velocities are read back. Tests that need another frame
// time, a content template or a limited service lifetime build the world and the PhysicsWorld by
// hand. Tolerances allow for stepped integration; where nothing may move, or where two runs must
// match, the comparison is exact.
constexpr float kG = 9.81f;
// The step length that the expected values assume. It must agree with the simulation's fixed step:
// 60 default frames are expected to give 60 steps and one second of fall.
constexpr float kDt = 1.0f / 60.0f;

// Adds a new Rigidbody on each call, so call it once per object. The returned pointer lets a test
// change settings before the first frame runs.
Rigidbody* Body(SceneObject* o, float mass = 1) {
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
}
float Y(SceneObject* o) { return o->GetTransform().Position().y; }

TEST(PhysicsBody, FallsUnderGravity) {
    PhysicsScene s;
    SceneObject* ball = s.Sphere("Ball", {0, 100, 0}, 0.5f);
    Rigidbody* rb = Body(ball);
    s.tw.Frames(60);
    // Stepping falls a little further than the formula's 4.905 m. If velocity is advanced before
    // position, 60 steps give 9.81 * (60 * 61 / 2) / 3600 = 4.987 m, and the tolerance of 0.12
    // covers that 0.08 m.
    EXPECT_NEAR(100 - Y(ball), 0.5f * kG * 1.0f * 1.0f, 0.12f);
    EXPECT_NEAR(rb->Velocity().y, -kG, 0.01f);
    EXPECT_NEAR(rb->Velocity().x, 0, 1e-6f);
    EXPECT_EQ(s.physics.StepCount(), 60u);
}

TEST(PhysicsBody, DragSettlesAtItsTerminalSpeed) {
    for (float drag : {0.5f, 0.9f, 0.99f}) {
        SCOPED_TRACE(drag);
        PhysicsScene s;
        SceneObject* ball = s.Sphere("Ball", {0, 2000, 0}, 0.5f);
        Rigidbody* rb = Body(ball);
        rb->SetDrag(drag);
        // Long enough for the slowest case to settle: with drag 0.5 the gap to the terminal speed
        // shrinks to 0.5^12, about 0.0002 of its start.
        s.tw.Seconds(12);
        // Each step keeps the share f = (1 - drag)^dt of the speed and gains g * dt, so the speed
        // settles where v = v * f + g * dt. For drag 0.5, f is about 0.98851 and v = 0.1635 /
        // 0.01149, about 14.2 m/s. If drag also cut the step's own gain, the result would be f
        // times this: about 7% lower at drag 0.99, outside the 3% allowed.
        const float terminal = kG * kDt / (1 - std::pow(1 - drag, kDt));
        EXPECT_NEAR(-rb->Velocity().y, terminal, terminal * 0.03f);
    }
}

TEST(PhysicsBody, GravityCanBeSwitchedOff) {
    PhysicsScene s;
    SceneObject* ball = s.Sphere("Ball", {0, 10, 0}, 0.5f);
    Rigidbody* rb = Body(ball);
    rb->SetUseGravity(false);
    s.tw.Seconds(1);
    // Exact on purpose: with no force on it, the body's height must not drift by even one rounding
    // error.
    EXPECT_EQ(Y(ball), 10.0f);
    rb->SetUseGravity(true);
    s.tw.Seconds(1);
    // A body that has lain still for a second must start to move again when gravity returns. One
    // second of fall takes it from 10 to about 5.1.
    EXPECT_LT(Y(ball), 6.0f);
}

TEST(PhysicsBody, RestsOnTheGround) {
    struct Row {
        const char* name;
        std::function<SceneObject*(PhysicsScene&)> make;
        float restY;  // of the object's origin
    };
    // The rest height is the distance from the object's origin down to the lowest point of its
    // shape: half the box's edge, or the sphere's radius.
    const Row rows[] = {
        {"box", [](PhysicsScene& s) { return s.Box("Box", {0, 3, 0}, {1, 1, 1}); }, 0.5f},
        {"sphere", [](PhysicsScene& s) { return s.Sphere("Ball", {0, 3, 0}, 0.3f); }, 0.3f},
        {"capsule with its origin at the feet",
         [](PhysicsScene& s) {
             SceneObject* o = s.Capsule("Bot", {0, 3, 0}, 0.4f, 1.8f);
             // Lifts the capsule by half its height, so its lowest point, 0.9 - 1.8 / 2 = 0, is at
             // the object's origin and the expected rest height is 0.
             o->GetComponent<CapsuleCollider>()->SetCenter({0, 0.9f, 0});
             return o;
         },
         0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicsScene s;
        s.Ground();
        SceneObject* o = r.make(s);
        Rigidbody* rb = Body(o);
        // Without this the capsule could topple and the origin would no longer be at its lowest
        // point, so the expected height would not hold.
        rb->SetFreezeRotation(true);
        // The longest drop, 3 m, takes about 0.78 s, which leaves more than two seconds for the
        // landing to settle.
        s.tw.Seconds(3);
        EXPECT_NEAR(Y(o), r.restY, 0.05f);
        EXPECT_LT(glm::length(rb->Velocity()), 0.05f);
    }
}

TEST(PhysicsBody, KinematicSwitchWorksBothWays) {
    PhysicsScene s;
    SceneObject* box = s.Box("Box", {0, 50, 0}, {1, 1, 1});
    Rigidbody* rb = Body(box);
    rb->SetKinematic(true);
    s.tw.Seconds(1);
    EXPECT_EQ(Y(box), 50.0f) << "a kinematic body does not fall";

    rb->SetKinematic(false);
    s.tw.Seconds(1);
    // A fall from rest covers about 4.9 m in this second. Speed gathered while the body was
    // kinematic would add to that and break the tolerance.
    EXPECT_NEAR(50 - Y(box), 0.5f * kG, 0.15f) << "dynamic again, it falls from rest";
    EXPECT_LT(rb->Velocity().y, -9.0f);

    rb->SetKinematic(true);
    // Read after the switch, so it is the pose at which the body was stopped with nearly 10 m/s of
    // downward speed. That speed must not carry it any further.
    const float held = Y(box);
    s.tw.Seconds(1);
    EXPECT_EQ(Y(box), held) << "kinematic again, it stops where it was";

    // It follows game code, and dynamic again it falls from the new place.
    box->GetTransform().SetPosition({5, 80, 0});
    s.tw.Frame();
    // The frame in between lets the simulation run once. An exact match shows that it did not
    // write an old pose over the one set by game code.
    EXPECT_EQ(box->GetTransform().Position(), Vec3(5, 80, 0));
    rb->SetKinematic(false);
    s.tw.Seconds(1);
    EXPECT_NEAR(80 - Y(box), 0.5f * kG, 0.15f);
    // The jump moved the box 5 m sideways before a single frame. A velocity taken from that jump
    // over one step would be 300 m/s, so x staying at 5 shows that none was kept.
    EXPECT_NEAR(box->GetTransform().Position().x, 5, 1e-4f);
}

TEST(PhysicsBody, KinematicFromTheStartAndSwitchedRepeatedly) {
    PhysicsScene s;
    SceneObject* box = s.Object("Box", {0, 20, 0});
    auto* rb = box->AddComponent<Rigidbody>();
    rb->SetKinematic(true);  // switched while it has no collider yet
    box->AddComponent<BoxCollider>();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const float before = Y(box);
        s.tw.Frames(10);
        // The body starts kinematic and is switched at the end of each round, so even rounds hold
        // still and odd rounds fall. Ten steps from rest fall about 0.14 m, enough to clear the
        // 0.1 m asked for.
        if (round % 2 == 0) {
            EXPECT_EQ(Y(box), before);
        } else {
            EXPECT_LT(Y(box), before - 0.1f);
        }
        rb->SetKinematic(!rb->IsKinematic());
    }
}

TEST(PhysicsBody, AKinematicBodyPushesADynamicOne) {
    PhysicsScene s;
    s.Ground();
    SceneObject* crate = s.Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    Body(crate, 5);
    SceneObject* pusher = s.Box("Pusher", {-3, 0.5f, 0}, {1, 1, 1});
    Body(pusher)->SetKinematic(true);
    // Lets the crate settle on the ground before the push begins.
    s.tw.Seconds(0.5f);
    for (int i = 0; i < 90; ++i) {
        // Moves the pusher at 2 m/s for 90 frames, 3 m in all, from x = -3 to 0. It touches the
        // crate after 2 m, when its centre is at -1. The move comes before the frame so that the
        // step can see it.
        pusher->GetTransform().Translate({2.0f * kDt, 0, 0}, engine::Space::World);
        s.tw.Frame();
    }
    EXPECT_GT(crate->GetTransform().Position().x, 0.5f);
    // The two half widths add up to 1 m, so a smaller distance between centres means overlap. Up
    // to 0.1 m of it is allowed while pushing. With the pusher at 0, the crate should end near x =
    // 1.
    EXPECT_GE(crate->GetTransform().Position().x - pusher->GetTransform().Position().x, 0.9f);
}

TEST(PhysicsBody, CollidersBelowABodyAreNotInItsWay) {
    PhysicsScene s;
    s.Ground();
    // A character and the gun it holds, overlapping its capsule: it must fall and land
    // as if the gun were not there, the gun riding along.
    SceneObject* bot = s.Capsule("Bot", {0, 3, 0}, 0.4f, 1.8f);
    bot->GetComponent<CapsuleCollider>()->SetCenter({0, 0.9f, 0});
    Rigidbody* rb = Body(bot, 70);
    // Keeps the character upright, so its origin stays at its feet and the gun keeps its height
    // above them.
    rb->SetFreezeRotation(true);
    SceneObject* gun = s.Box("Gun", {0.3f, 4.2f, 0.2f}, {0.2f, 0.2f, 0.8f});
    gun->GetTransform().SetParent(&bot->GetTransform());
    s.tw.Seconds(2);
    EXPECT_NEAR(Y(bot), 0, 0.05f);
    EXPECT_LT(glm::length(rb->Velocity()), 0.05f);
    // The gun starts 4.2 - 3 = 1.2 m above the character's origin. Once that origin is on the
    // ground, the gun must be at 1.2.
    EXPECT_NEAR(gun->GetTransform().Position().y, 1.2f, 0.05f);
    // Contact between the capsule and the gun inside it would push the body sideways, so x must
    // stay at 0.
    EXPECT_NEAR(bot->GetTransform().Position().x, 0, 1e-3f);
    // A parent's collider is not the body's own: a crate under the level root still lands.
    SceneObject* level = s.Box("Level", {20, -0.5f, 0}, {10, 1, 10});
    SceneObject* crate = s.Box("Crate", {20, 2, 0}, {1, 1, 1});
    crate->GetTransform().SetParent(&level->GetTransform());
    Body(crate);
    s.tw.Seconds(2);
    // The level's top is at -0.5 + 0.5 = 0 and the crate is half a metre from centre to bottom, so
    // it rests at 0.5.
    EXPECT_NEAR(Y(crate), 0.5f, 0.05f);
}

TEST(PhysicsBody, ImpulsesAndForcesChangeVelocity) {
    struct Row {
        const char* name;
        std::function<void(Rigidbody&)> push;
        bool afterFrame;  // forces act over the step
        Vec3 velocity;
        bool spins;
    };
    // The body weighs 2 kg. An impulse of 4 gives 4 / 2 = 2 m/s at once, and 120 N over one step
    // gives 120 / 2 / 60 = 1 m/s. A push 0.5 m above the centre gives the same linear velocity and
    // adds spin: the impulse turns the box at about 6 rad/s and the force at about 3.
    const Row rows[] = {
        {"impulse", [](Rigidbody& rb) { rb.AddImpulse({4, 0, 2}); }, false, {2, 0, 1}, false},
        {"force over one step", [](Rigidbody& rb) { rb.AddForce({120, 0, 0}); }, true, {1, 0, 0}, false},
        {"velocity set", [](Rigidbody& rb) { rb.SetVelocity({0, 3, 0}); }, false, {0, 3, 0}, false},
        {"impulse off centre", [](Rigidbody& rb) { rb.AddImpulseAtPosition({4, 0, 0}, {0, 0.5f, 0}); }, false,
         {2, 0, 0}, true},
        {"force off centre", [](Rigidbody& rb) { rb.AddForceAtPosition({120, 0, 0}, {0, 0.5f, 0}); }, true,
         {1, 0, 0}, true},
    };
    for (bool freeze : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (freeze ? ", rotation frozen" : ""));
            PhysicsScene s;
            SceneObject* box = s.Box("Box", {0, 0, 0}, {1, 1, 1});
            Rigidbody* rb = Body(box, 2);
            rb->SetUseGravity(false);
            // Angular drag would slow the spin that the test looks for.
            rb->SetAngularDrag(0);
            rb->SetFreezeRotation(freeze);
            // Runs one frame first, so the push acts on a body that has already been stepped.
            s.tw.Frame();
            r.push(*rb);
            // Impulses and a set velocity must show at once, so those rows are read without a
            // frame. Forces show only after the step that applies them.
            if (r.afterFrame) s.tw.Frame();
            EXPECT_TRUE(Near(rb->Velocity(), r.velocity, 1e-4f));
            const bool spinning = glm::length(rb->AngularVelocity()) > 0.1f;
            // Freezing rotation must remove the spin and nothing else: the linear velocity checked
            // above is the same in both passes.
            EXPECT_EQ(spinning, r.spins && !freeze);
        }
    }
}

TEST(PhysicsBody, ExplosionPushesAwayAndUp) {
    struct Row {
        const char* name;
        Vec3 at;
        float force, radius, upwards;
        Vec3 velocity;  // of a 1 kg body after the one fixed step the force acts over
    };
    // A force over one 1/60 s step: 600 N gives a 1 kg body 10 m/s.
    const float k = 7.0f / std::sqrt(13.0f);
    // The force falls off linearly: at 3 m of a 10 m radius it is 1 - 0.3 = 0.7 of full, so 7 m/s.
    // An upward modifier of 2 lowers the point pushed from by 2 m, which turns the direction to
    // (3, 2, 0) of length sqrt(13). The strength still comes from the real distance of 3 m, so the
    // speed stays 7 and only its direction changes. Radius 0 switches the falloff off.
    const Row rows[] = {
        {"away along the line", {3, 0, 0}, 600, 10, 0, {7, 0, 0}},
        {"the upward modifier lifts", {3, 0, 0}, 600, 10, 2, {3 * k, 2 * k, 0}},
        {"nearer is stronger", {0, 0, -1}, 600, 10, 0, {0, 0, -9}},
        {"beyond the radius nothing", {12, 0, 0}, 600, 10, 0, {0, 0, 0}},
        {"radius 0: full force anywhere", {0, 20, 0}, 600, 0, 0, {0, 10, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicsScene s;
        SceneObject* ball = s.Sphere("Ball", r.at, 0.5f);
        Rigidbody* rb = Body(ball);
        rb->SetUseGravity(false);
        rb->AddExplosionForce(r.force, {0, 0, 0}, r.radius, r.upwards);
        EXPECT_TRUE(Near(rb->Velocity(), Vec3(0), 1e-6f)) << "a force, not an impulse";
        s.tw.Frame();
        EXPECT_TRUE(Near(rb->Velocity(), r.velocity, 1e-3f));
        // The row beyond the radius expects no movement; its dot product would be 0 and could not
        // pass a check for more than 0.
        if (glm::length(r.velocity) > 0) {
            s.tw.Frames(10);
            EXPECT_GT(glm::dot(ball->GetTransform().Position() - r.at, r.velocity), 0) << "it moved that way";
        }
    }
    PhysicsScene s;
    SceneObject* statue = s.Sphere("Statue", {1, 0, 0}, 0.5f);
    Rigidbody* rb = Body(statue);
    rb->SetKinematic(true);
    rb->AddExplosionForce(100, {0, 0, 0}, 10, 1);
    s.tw.Frames(5);
    EXPECT_EQ(statue->GetTransform().Position(), Vec3(1, 0, 0)) << "kinematic bodies ignore explosions";
}

TEST(PhysicsBody, CollisionMatrixDecidesWhatHolds) {
    for (bool collide : {true, false}) {
        SCOPED_TRACE(collide);
        PhysicsScene s;
        s.Ground(7);
        SceneObject* box = s.Box("Box", {0, 2, 0}, {1, 1, 1}, 3);
        Body(box);
        // Set after both objects exist, so the change must also reach a pair that is already in
        // the simulation.
        s.physics.SetLayerCollision(3, 7, collide);
        s.tw.Seconds(2);
        if (collide) {
            EXPECT_NEAR(Y(box), 0.5f, 0.05f);
        } else {
            // Two seconds of free fall cover nearly 20 m, so a box that passes through the ground
            // is far below -5 by now.
            EXPECT_LT(Y(box), -5.0f);
        }
        // Queries ignore the matrix: the ground is still there for rays.
        EXPECT_EQ(s.HitName({0, 10, 10}, {0, -1, 0}), "Ground");
    }
}

TEST(PhysicsBody, FixedStepsFollowGameTime) {
    struct Row {
        const char* name;
        float frameTime;
        float timeScale;
        int frames;
        std::uint64_t steps;
    };
    // Steps are the scaled time divided by 1/60 s: 30 frames of 1/120 s are 0.25 s, so 15 steps.
    // In the last row the time beyond the cap is dropped and not made up later, so ten frames give
    // exactly 50.
    const Row rows[] = {
        {"one step a frame", 1.0f / 60, 1, 30, 30},
        {"two steps a frame", 1.0f / 30, 1, 30, 60},
        {"a step every other frame", 1.0f / 120, 1, 30, 15},
        {"half speed", 1.0f / 60, 0.5f, 30, 15},
        {"frozen", 1.0f / 60, 0, 30, 0},
        // 0.1 s frames would need 6 steps: the catch-up stops at 5.
        {"long frames catch up at most 5 steps", 0.1f, 1, 10, 50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        testing_support::TestWorldOptions o = NoContent();
        o.frameTime = r.frameTime;
        testing_support::TestWorld tw(o);
        // Declared after the world it serves, so it is destroyed before that world.
        PhysicsWorld physics(tw.world());
        tw->SetTimeScale(r.timeScale);
        SceneObject* ball = tw.Create("Ball");
        ball->AddComponent<SphereCollider>();
        ball->AddComponent<Rigidbody>();
        tw.Frames(r.frames);
        EXPECT_EQ(physics.StepCount(), r.steps);
        if (r.steps == 0) {
            EXPECT_EQ(ball->GetTransform().Position(), Vec3(0));
        }
    }
}

// A pile of boxes knocked about: every run gives the same poses, bit for bit.
std::vector<Vec3> RunPile() {
    PhysicsScene s;
    s.Ground();
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 12; ++i) {
        // Boxes are 1.1 m apart in height, so they start with 0.1 m gaps, and the small sideways
        // offsets make the tower uneven enough to tumble.
        SceneObject* b = s.Box("B", {0.3f * float(i % 3), 0.6f + 1.1f * float(i), 0.2f * float(i % 2)}, {1, 1, 1});
        Body(b, 1 + 0.1f * float(i));
        boxes.push_back(b);
    }
    s.tw.Seconds(1);
    boxes[3]->GetComponent<Rigidbody>()->AddExplosionForce(30, {0, 0, -2}, 8, 1);
    s.tw.Seconds(2);
    std::vector<Vec3> poses;
    for (SceneObject* b : boxes) poses.push_back(b->GetTransform().Position());
    return poses;
}

TEST(PhysicsBody, SameInputsGiveTheSameResults) {
    const std::vector<Vec3> first = RunPile();
    const std::vector<Vec3> second = RunPile();
    // Compares floats exactly, so a result that depends on memory addresses, on an unordered
    // container or on state left by the first run shows up here.
    EXPECT_EQ(first, second);
    // This is where box 3 started: x = 0.3 * 0, y = 0.6 + 1.1 * 3, z = 0.2 * 1. A pile that never
    // moved would make the comparison above worthless.
    EXPECT_NE(first[3], Vec3(0.0f, 0.6f + 3.3f, 0.2f)) << "the pile did move";
}

TEST(PhysicsBody, KeepsMovingWhenItsShapeChanges) {
    PhysicsScene s;
    SceneObject* ball = s.Sphere("Ball", {0, 0, 0}, 0.5f);
    Rigidbody* rb = Body(ball);
    rb->SetUseGravity(false);
    rb->SetVelocity({3, 0, 0});
    s.tw.Frames(10);
    ball->GetComponent<SphereCollider>()->SetRadius(1);
    ball->AddComponent<BoxCollider>()->SetCenter({0, 2, 0});
    // A new radius, an added collider and a new scale each change the shape of a moving body. Its
    // velocity has to survive all three, or the distance below comes out short.
    ball->GetTransform().SetLocalScale({2, 2, 2});
    s.tw.Frames(10);
    EXPECT_TRUE(Near(rb->Velocity(), {3, 0, 0}, 1e-3f));
    // Twenty frames at 3 m/s are 1 m, half of it covered before the shape changed and half after.
    EXPECT_NEAR(ball->GetTransform().Position().x, 3 * 20 * kDt, 0.01f);
    // Game code teleports it; it carries on from there.
    ball->GetTransform().SetPosition({100, 0, 0});
    s.tw.Frames(10);
    EXPECT_NEAR(ball->GetTransform().Position().x, 100 + 3 * 10 * kDt, 0.01f);
}

TEST(PhysicsBody, ReadsItsFieldsFromContent) {
    testing_support::TestWorld tw(NoContent());
    PhysicsWorld physics(tw.world());
    tw.AddTemplate(R"({
        "name": "Crate",
        "components": [
            {"type": "Rigidbody", "Mass": 3, "UseGravity": false, "Drag": 0.5, "AngularDrag": 0.2,
             "IsKinematic": true, "FreezeRotation": true, "RollingFriction": 0.3, "SpinningFriction": 0},
            {"type": "BoxCollider", "Size": [2, 1, 4], "Center": [0, 0.5, 0], "IsTrigger": false},
            {"type": "SphereCollider", "Radius": 0.25, "IsTrigger": true},
            {"type": "CapsuleCollider", "Radius": 0.3, "Height": 1.7}
        ]
    })");
    SceneObject* o = tw.Instantiate("Crate");
    ASSERT_NE(o, nullptr);
    auto* rb = o->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->Mass(), 3.0f);
    EXPECT_FALSE(rb->UseGravity());
    EXPECT_EQ(rb->Drag(), 0.5f);
    EXPECT_EQ(rb->AngularDrag(), 0.2f);
    EXPECT_TRUE(rb->IsKinematic());
    EXPECT_TRUE(rb->FreezeRotation());
    EXPECT_EQ(rb->RollingFriction(), 0.3f);
    EXPECT_EQ(rb->SpinningFriction(), 0.0f);
    auto* box = o->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Size(), Vec3(2, 1, 4));
    EXPECT_EQ(box->Center(), Vec3(0, 0.5f, 0));
    EXPECT_FALSE(box->IsTrigger());
    EXPECT_TRUE(o->GetComponent<SphereCollider>()->IsTrigger());
    EXPECT_EQ(o->GetComponent<SphereCollider>()->Radius(), 0.25f);
    EXPECT_EQ(o->GetComponent<CapsuleCollider>()->Radius(), 0.3f);
    EXPECT_EQ(o->GetComponent<CapsuleCollider>()->Height(), 1.7f);
    // Built and in the simulation: the box's top is at 1 m.
    auto hit = physics.Raycast({0.9f, 5, 1.9f}, {0, -1, 0});
    // At x = 0.9 and z = 1.9 the ray is inside the box's half sizes of 1 and 2 but far outside the
    // sphere and the capsule, so only the box can answer. Its top is at 0.5 + 1 / 2 = 1.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, box);
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-5f);
}

// A kinematic body without colliders (a living character's limb) costs the simulation
// nothing while game code carries it about, and joins it from wherever its transform
// is when something needs it: turned dynamic, given a collider, or jointed to a
// dynamic body.
TEST(PhysicsBody, AKinematicBodyWithoutCollidersJoinsOnlyWhenNeeded) {
    struct Case {
        const char* name;
        std::function<void(PhysicsScene&, SceneObject& limb)> need;
        std::function<void(PhysicsScene&, SceneObject& limb)> check;  // after a second
    };
    const Case cases[] = {
        {"turned dynamic", [](PhysicsScene&, SceneObject& limb) { limb.GetComponent<Rigidbody>()->SetKinematic(false); },
         [](PhysicsScene&, SceneObject& limb) {
             EXPECT_NEAR(30 - Y(&limb), 0.5f * kG, 0.15f) << "it falls from where it was carried";
             EXPECT_NEAR(limb.GetTransform().Position().x, 7, 1e-4f);
         }},
        {"given a collider", [](PhysicsScene&, SceneObject& limb) { limb.AddComponent<BoxCollider>(); },
         [](PhysicsScene& s, SceneObject& limb) {
             EXPECT_EQ(Y(&limb), 30.0f) << "still kinematic";
             EXPECT_EQ(s.HitName({7, 40, 0}, {0, -1, 0}), "Limb");
         }},
        {"jointed to a dynamic body", [](PhysicsScene& s, SceneObject& limb) {
             // Bob's centre is 2 m below the limb, and the anchor 1 m above Bob is the midpoint at
             // y = 29. Without the joint, one second of fall would take Bob to about 23.
             SceneObject* bob = s.Box("Bob", {7, 28, 0}, {1, 1, 1});
             Body(bob);
             auto* j = bob->AddComponent<engine::Joint>();
             j->connectedBody = engine::Handle<Rigidbody>(limb.GetComponent<Rigidbody>());
             j->anchor = {0, 1, 0};
             // Switching the joint off and on makes it take hold again, now with its connected
             // body and anchor filled in.
             j->SetEnabled(false);
             j->SetEnabled(true);
         },
         [](PhysicsScene& s, SceneObject&) {
             EXPECT_GT(Y(s.tw->Find("Bob")), 27.5f) << "it hangs from the limb instead of falling";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        s.Ground();
        // The baseline includes the ground, so later comparisons show only what the limb and its
        // case add.
        const std::size_t level = s.physics.SimulatedObjectCount();
        SceneObject* limb = s.Object("Limb", {0, 10, 0});
        limb->AddComponent<Rigidbody>()->SetKinematic(true);
        EXPECT_EQ(s.physics.SimulatedObjectCount(), level);
        for (int i = 0; i < 30; ++i) {
            // The last pass has i = 29 and puts the limb at exactly (7, 30, 0), the place that the
            // checks above start from.
            limb->GetTransform().SetPosition({7 * float(i) / 29, 10 + 20 * float(i) / 29, 0});
            s.tw.Frame();
        }
        EXPECT_EQ(s.physics.SimulatedObjectCount(), level) << "carried about, it is still not simulated";
        c.need(s, *limb);
        EXPECT_GT(s.physics.SimulatedObjectCount(), level);
        s.tw.Seconds(1);
        c.check(s, *limb);
    }
}

// Bodies and colliders leaving and coming back in a heap drop exactly their own
// contacts: the others keep theirs and still rest on each other, never in each other
// or in the ground.
std::vector<Vec3> RunChurningHeap() {
    PhysicsScene s;
    s.Ground();
    std::vector<SceneObject*> balls;
    for (int i = 0; i < 40; ++i) {
        // Four balls to a layer, ten layers. Neighbours in a layer differ by at least 0.9 m in
        // both x and z, about 1.27 m in all, and layers are 1.05 m apart, so no two balls of 1 m
        // diameter start inside each other.
        SceneObject* b = s.Sphere("Ball", {0.9f * float(i % 4), 0.5f + 1.05f * float(i / 4), 0.9f * float(i % 3)}, 0.5f);
        Body(b);
        balls.push_back(b);
    }
    std::uint32_t seed = 99;
    // A small generator of its own, with a fixed seed, so both runs pick the same balls. Unsigned
    // overflow wraps by definition, and the shift drops the low bits, which repeat quickly in a
    // generator of this kind.
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int frame = 0; frame < 360; ++frame) {
        if (frame % 3 == 0 && frame < 300) {
            // A ball's body leaves (the ball stays, held still) or comes back; a held
            // ball's collider leaves or comes back. Nothing falls through anything.
            SceneObject* b = balls[next() % balls.size()];
            auto* body = b->GetComponent<Rigidbody>();
            auto* collider = b->GetComponent<SphereCollider>();
            // A body comes back only while its collider is on: a held ball without a collider gets
            // the collider first. A body that is on therefore always has a shape to rest with.
            if (body->Enabled())
                body->SetEnabled(false);
            else if (next() % 2 || !collider->Enabled())
                collider->SetEnabled(!collider->Enabled());
            else
                body->SetEnabled(true);
        }
        // Everything is back from frame 300 on, collider before body, and the remaining 60 frames
        // give the heap one second to settle.
        if (frame == 300)
            for (SceneObject* b : balls) {
                b->GetComponent<SphereCollider>()->SetEnabled(true);
                b->GetComponent<Rigidbody>()->SetEnabled(true);
            }
        s.tw.Frame();
    }
    std::vector<Vec3> out;
    for (SceneObject* b : balls) out.push_back(b->GetTransform().Position());
    return out;
}

TEST(PhysicsBody, BodiesComingAndGoingKeepEveryOtherContact) {
    const std::vector<Vec3> heap = RunChurningHeap();
    for (std::size_t i = 0; i < heap.size(); ++i) {
        // A ball at rest has its centre at 0.5, so this allows 5 cm of sinking. Touching balls are
        // 1 m apart, and the pair check below allows 10 cm of overlap.
        EXPECT_GT(heap[i].y, 0.45f) << "ball " << i << " sank into the ground";
        for (std::size_t k = i + 1; k < heap.size(); ++k)
            EXPECT_GT(glm::distance(heap[i], heap[k]), 0.9f) << "balls " << i << " and " << k << " are in each other";
    }
    EXPECT_EQ(heap, RunChurningHeap());
}

TEST(PhysicsService, TakesInObjectsMadeBeforeItAndOutlivesNone) {
    testing_support::TestWorld tw(NoContent());
    SceneObject* wall = tw.Create("Wall");
    wall->GetTransform().SetPosition({0, 0, 5});
    wall->AddComponent<BoxCollider>();
    SceneObject* ball = tw.Create("Ball");
    ball->GetTransform().SetPosition({0, 10, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    {
        // The inner scope ends the service's life while the world and its objects go on.
        PhysicsWorld physics(tw.world());
        EXPECT_EQ(PhysicsWorld::Current(), &physics);
        EXPECT_EQ(tw->GetService<PhysicsWorld>(), &physics);
        // No frame has run yet, so the wall can be found only if the service took in existing
        // colliders when it was built.
        auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->Object().Name(), "Wall");
        tw.Seconds(1);
        EXPECT_LT(ball->GetTransform().Position().y, 6.0f);
    }
    // Gone: nothing moves any more, and the components can still come and go.
    EXPECT_EQ(tw->GetService<PhysicsWorld>(), nullptr);
    const Vec3 stopped = ball->GetTransform().Position();
    tw.Frames(5);
    EXPECT_EQ(ball->GetTransform().Position(), stopped);
    // With the service gone, switching a collider and destroying an object it once knew must still
    // work.
    ball->GetComponent<SphereCollider>()->SetEnabled(false);
    ball->GetComponent<SphereCollider>()->SetEnabled(true);
    tw->Destroy(wall);
    tw.Frame();
}

}  // namespace
}  // namespace physics_tests
