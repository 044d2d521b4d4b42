// Bodies at rest: round ones stop rolling and spinning and fall asleep; whatever wakes a
// sleeping body (a blow, a push, a hit from another body, game code moving it) moves it
// again and its transform follows; a sleeping body whose support goes (moved by game
// code itself or through parents nobody watches, switched to another layer, switched
// off, destroyed) falls instead of hanging in the air.
#include <cmath>
#include <functional>
#include <string>

#include "engine/physics/Joint.h"

#include "tests/engine/PhysicsTestSupport.h"

namespace physics_tests {
namespace {

Rigidbody* Body(SceneObject* o, float mass = 1) {
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
}

// Without rolling resistance a ball rolls, a lying capsule rolls and a top spins on
// for as long as the ground lasts: a knocked-off helmet rolled out of the town and
// fell for ever, a fallen limb rocked about its axis and kept its ragdoll awake.
TEST(PhysicsSleep, RoundBodiesComeToRestAndSleepUnlessTheyRollFreely) {
    struct Row {
        const char* name;
        std::function<SceneObject*(PhysicsScene&)> make;
        Vec3 velocity, spin;
    };
    const Row rows[] = {
        {"a rolling ball", [](PhysicsScene& s) { return s.Sphere("Ball", {0, 0.16f, 0}, 0.16f); }, {4, 0, 0},
         {0, 0, -25}},
        {"a spinning ball", [](PhysicsScene& s) { return s.Sphere("Ball", {0, 0.16f, 0}, 0.16f); }, {0, 0, 0},
         {0, 12, 0}},
        {"a capsule rolling on its side",
         [](PhysicsScene& s) {
             SceneObject* o = s.Capsule("Leg", {0, 0.09f, 0}, 0.09f, 0.85f);
             o->GetTransform().SetEulerAngles({90, 0, 0});  // its axis along z
             return o;
         },
         {1, 0, 0}, {0, 0, -11}},
    };
    for (const Row& r : rows) {
        for (bool resisted : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (resisted ? "" : ", rolling freely"));
            PhysicsScene s;
            s.Box("Ground", {0, -0.5f, 0}, {400, 1, 400});
            SceneObject* o = r.make(s);
            Rigidbody* rb = Body(o, 2);
            if (!resisted) {
                rb->SetRollingFriction(0);
                rb->SetSpinningFriction(0);
            }
            s.tw.Frame();
            rb->SetVelocity(r.velocity);
            rb->SetAngularVelocity(r.spin);
            s.tw.Seconds(8);
            if (resisted) {
                EXPECT_TRUE(rb->IsSleeping());
                EXPECT_EQ(rb->Velocity(), Vec3(0));
                EXPECT_LT(glm::length(o->GetTransform().Position()), 8.0f) << "it stopped near where it started";
            } else {
                EXPECT_FALSE(rb->IsSleeping());
                EXPECT_GT(glm::length(rb->AngularVelocity()), 1.0f);
            }
            EXPECT_GT(o->GetTransform().Position().y, 0.08f) << "in the ground";
        }
    }
}

TEST(PhysicsSleep, ABodyWokenMovesAgainAndItsTransformFollows) {
    struct Row {
        const char* name;
        std::function<void(PhysicsScene&, SceneObject& crate)> wake;
        bool slides;  // else it is lifted or carried off the ground
    };
    const Row rows[] = {
        {"a blow", [](PhysicsScene&, SceneObject& c) { c.GetComponent<Rigidbody>()->AddImpulse({0, 30, 0}); },
         false},
        {"a push over a step",
         [](PhysicsScene&, SceneObject& c) { c.GetComponent<Rigidbody>()->AddForce({2400, 0, 0}); }, true},
        {"a ball thrown at it",
         [](PhysicsScene& s, SceneObject&) {
             SceneObject* ball = s.Sphere("Ball", {-4, 0.5f, 0}, 0.3f);
             Body(ball, 3)->SetVelocity({8, 0, 0});
         },
         true},
        {"game code lifting it", [](PhysicsScene&, SceneObject& c) { c.GetTransform().SetPosition({0, 3, 0}); },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicsScene s;
        s.Ground();
        SceneObject* crate = s.Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
        Rigidbody* rb = Body(crate, 4);
        s.tw.Seconds(4);
        ASSERT_TRUE(rb->IsSleeping());
        const Vec3 rest = crate->GetTransform().Position();
        r.wake(s, *crate);
        bool leftTheGround = false;
        for (int i = 0; i < 30; ++i) {
            s.tw.Frame();
            leftTheGround |= crate->GetTransform().Position().y > rest.y + 0.3f;
        }
        if (r.slides) {
            EXPECT_GT(crate->GetTransform().Position().x, rest.x + 0.2f) << "it was pushed along";
        } else {
            EXPECT_TRUE(leftTheGround);
        }
        // And it settles and sleeps again, on the ground, where its transform says.
        s.tw.Seconds(6);
        EXPECT_TRUE(rb->IsSleeping());
        EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.05f);
        const auto below = s.Ray(crate->GetTransform().Position() + Vec3(0, 5, 0), {0, -1, 0});
        ASSERT_TRUE(below);
        EXPECT_EQ(below->collider->Object().Name(), "Crate") << "the query shape follows the body";
    }
}

// Bodies wake together when they touch, not when they merely lie close: the dead lying
// side by side, or a runner passing one, leave the others asleep.
TEST(PhysicsSleep, ABodyWakesWhatTouchesItNotWhatLiesClose) {
    struct Row {
        const char* name;
        Vec3 neighbour;  // where the second crate starts
        bool wakes;
    };
    const Row rows[] = {
        {"three centimetres beside it", {1.03f, 0.5f, 0}, false},
        {"on top of it", {0.2f, 1.5f, 0}, true},
        {"leaning on it", {1.0f, 0.5f, 0}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicsScene s;
        s.Ground();
        SceneObject* crate = s.Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
        Rigidbody* rb = Body(crate, 4);
        SceneObject* other = s.Box("Other", r.neighbour, {1, 1, 1});
        Rigidbody* neighbour = Body(other, 4);
        s.tw.Seconds(4);
        ASSERT_TRUE(rb->IsSleeping());
        ASSERT_TRUE(neighbour->IsSleeping());
        rb->AddImpulse({0, 12, 0});  // lifted straight up
        bool woke = false;
        for (int i = 0; i < 30; ++i) {
            s.tw.Frame();
            woke |= !neighbour->IsSleeping();
        }
        EXPECT_FALSE(rb->IsSleeping());
        EXPECT_EQ(woke, r.wakes);
    }
}

// Asleep for a second, bodies are frozen out of the step; whatever reaches them finds
// them as they were: in the way, jointed, with what was changed while they rested.
TEST(PhysicsSleep, FrozenBodiesLeaveTheStepAndComeBackAsTheyWere) {
    struct Row {
        const char* name;
        std::function<void(PhysicsScene&)> act;
        std::function<void(PhysicsScene&)> check;  // after two seconds
        std::size_t steppedLater;                  // bodies not at rest for good later on
    };
    auto y = [](PhysicsScene& s, const char* name) { return s.tw->Find(name)->GetTransform().Position().y; };
    auto drop = [](PhysicsScene& s, int layer) {
        Body(s.Box("Dropped", {0.1f, 6, 0}, {1, 1, 1}, layer));
    };
    const Row rows[] = {
        {"a box dropped on the stack lands on it", [drop](PhysicsScene& s) { drop(s, 0); },
         [y](PhysicsScene& s) { EXPECT_NEAR(y(s, "Dropped"), 2.5f, 0.05f); }, 0},
        {"a blow lifts the jointed pair whole",
         [](PhysicsScene& s) { s.tw->Find("Left")->GetComponent<Rigidbody>()->AddImpulse({0, 12, 0}); },
         [](PhysicsScene& s) {
             const auto* j = s.tw->Find("Left")->GetComponent<engine::Joint>();
             EXPECT_TRUE(j->Linked());
             const Vec3 onLeft = s.tw->Find("Left")->GetTransform().TransformPoint(j->anchor);
             const Vec3 onRight = s.tw->Find("Right")->GetTransform().TransformPoint({-0.5f, 0, 0});
             EXPECT_LT(glm::distance(onLeft, onRight), 0.1f) << "the pair came apart";
         },
         0},
        {"gravity switched off while frozen counts when pushed",
         [](PhysicsScene& s) {
             Rigidbody* rb = s.tw->Find("Ball")->GetComponent<Rigidbody>();
             rb->SetUseGravity(false);
             rb->AddImpulse({0, 2, 0});
         },
         [y](PhysicsScene& s) { EXPECT_GT(y(s, "Ball"), 3.0f) << "it floats up, not back down"; }, 1},
        {"a frozen crate moved to a layer the dropped box passes through",
         [drop](PhysicsScene& s) {
             s.tw->Find("Upper")->SetLayer(4);
             drop(s, 5);
         },
         [y](PhysicsScene& s) {
             EXPECT_NEAR(y(s, "Dropped"), 1.5f, 0.05f) << "on the lower crate";
             EXPECT_NEAR(y(s, "Upper"), 1.5f, 0.05f) << "still in its place";
         },
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicsScene s;
        s.physics.SetLayerCollision(4, 5, false);
        s.Ground();
        Body(s.Box("Lower", {0, 0.5f, 0}, {1, 1, 1}), 5);
        Body(s.Box("Upper", {0, 1.5f, 0}, {1, 1, 1}), 5);
        Body(s.Sphere("Ball", {6, 0.3f, 0}, 0.3f));
        SceneObject* left = s.Box("Left", {-6, 0.25f, 0}, {1, 0.5f, 0.5f});
        SceneObject* right = s.Box("Right", {-5, 0.25f, 0}, {1, 0.5f, 0.5f});
        Body(left, 2);
        Body(right, 2);
        auto* joint = left->AddComponent<engine::Joint>();
        joint->connectedBody = engine::Handle<Rigidbody>(right->GetComponent<Rigidbody>());
        joint->anchor = {0.5f, 0, 0};
        joint->SetEnabled(false);
        joint->SetEnabled(true);
        ASSERT_TRUE(joint->Linked());
        s.tw.Seconds(4);
        ASSERT_EQ(s.physics.SteppedBodyCount(), 0u) << "all at rest and frozen";
        r.act(s);
        s.tw.Seconds(2);
        r.check(s);
        s.tw.Seconds(8);
        EXPECT_EQ(s.physics.SteppedBodyCount(), r.steppedLater) << "at rest again";
    }
}

// A joint keeps the rest pose it took hold in while its bodies rest frozen: a bob
// jointed tilted 30 degrees and hanging straight at rest swings, after a blow, within
// the cone about the tilt it was jointed in, not about the pose it rested in.
TEST(PhysicsSleep, AFrozenJointKeepsItsRestPose) {
    PhysicsScene s;
    SceneObject* top = s.Box("Top", {0, 10, 0}, {1, 1, 1});
    Rigidbody* topBody = Body(top);
    topBody->SetKinematic(true);
    const float tilt = glm::radians(30.0f);
    const Vec3 up{-std::sin(tilt), std::cos(tilt), 0};  // the bob's axis, towards the pivot
    SceneObject* bob = s.Box("Bob", Vec3(0, 9, 0) - up, {0.4f, 1, 0.4f});
    bob->GetTransform().SetEulerAngles({0, 0, 30});
    Rigidbody* bobBody = Body(bob, 5);
    bobBody->SetDrag(0.9f);
    bobBody->SetAngularDrag(0.9f);
    auto* joint = bob->AddComponent<engine::Joint>();
    joint->connectedBody = engine::Handle<Rigidbody>(topBody);
    joint->anchor = {0, 1, 0};
    joint->swingLimit = 45;
    joint->SetEnabled(false);
    joint->SetEnabled(true);
    auto tiltNow = [&] {
        const Vec3 axis = bob->GetTransform().Rotation() * Vec3(0, 1, 0);
        return glm::degrees(std::atan2(-axis.x, axis.y));  // + towards the side it was jointed on
    };
    s.tw.Seconds(6);
    // Near the bottom a swing of a few degrees is slower than the sleep thresholds, so
    // it comes to rest a little off plumb.
    ASSERT_NEAR(tiltNow(), 0, 8) << "hanging about straight";
    ASSERT_TRUE(bobBody->IsSleeping());
    ASSERT_EQ(s.physics.SteppedBodyCount(), 0u) << "frozen";
    bobBody->SetDrag(0);  // set while frozen: it counts from the thaw
    bobBody->SetAngularDrag(0);
    bobBody->AddImpulse({40, 0, 0});  // towards the side away from its jointed tilt
    float least = 0;
    for (int i = 0; i < 90; ++i) {
        s.tw.Frame();
        least = std::min(least, tiltNow());
    }
    EXPECT_LT(least, -5.0f) << "the blow swung it";
    EXPECT_GT(least, -15.0f - 8) << "45 degrees about the 30 it was jointed in leaves 15 this way";
}

// A sleeping ball on a platform falls once the platform goes, however it went; the
// platform a static collider held up in the air or a crate, a body, on the ground.
TEST(PhysicsSleep, ABodyFallsWhenWhatItRestsOnGoes) {
    struct Row {
        const char* name;
        bool crate;
        std::function<void(PhysicsScene&, SceneObject& platform)> remove;
    };
    const Row rows[] = {
        {"moved itself", false, [](PhysicsScene&, SceneObject& p) { p.GetTransform().SetPosition({0, 5, 30}); }},
        {"moved by its parent", false,
         [](PhysicsScene& s, SceneObject&) { s.tw->Find("Holder")->GetTransform().SetPosition({0, 0, 30}); }},
        {"moved by its grandparent twice, a step between", false,
         [](PhysicsScene& s, SceneObject&) {
             SceneObject* grand = s.tw->Find("Grand");
             grand->GetTransform().SetPosition({0, -0.01f, 0});
             s.tw.Frame();
             grand->GetTransform().SetPosition({0, 0, 30});
         }},
        {"turned to a layer the ball passes through", false, [](PhysicsScene&, SceneObject& p) { p.SetLayer(4); }},
        {"switched off", false,
         [](PhysicsScene&, SceneObject& p) { p.GetComponent<BoxCollider>()->SetEnabled(false); }},
        {"destroyed", false, [](PhysicsScene& s, SceneObject& p) { s.tw->Destroy(&p); }},
        {"a crate teleported away", true,
         [](PhysicsScene&, SceneObject& p) { p.GetTransform().SetPosition({0, 0.5f, 30}); }},
        {"a crate destroyed", true, [](PhysicsScene& s, SceneObject& p) { s.tw->Destroy(&p); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicsScene s;
        s.physics.SetLayerCollision(4, 0, false);
        s.Ground();
        SceneObject* grand = s.Object("Grand", {0, 0, 0});
        SceneObject* holder = s.Object("Holder", {0, 0, 0});
        holder->GetTransform().SetParent(&grand->GetTransform());
        const float top = r.crate ? 1.0f : 5.1f;
        SceneObject* platform = s.Box("Platform", {0, top - 0.5f, 0}, {2, 1, 2});
        if (r.crate)
            Body(platform, 20);
        else
            platform->GetTransform().SetParent(&holder->GetTransform());
        SceneObject* ball = s.Sphere("Ball", {0, top + 0.4f, 0}, 0.4f);
        Rigidbody* rb = Body(ball);
        s.tw.Seconds(4);
        ASSERT_TRUE(rb->IsSleeping());
        ASSERT_NEAR(ball->GetTransform().Position().y, top + 0.4f, 0.02f);
        r.remove(s, *platform);
        s.tw.Seconds(2);
        EXPECT_NEAR(ball->GetTransform().Position().y, 0.4f, 0.05f) << "it fell to the ground";
    }
}

// Bodies made in one place pair with each other all at once (a crowd made at the origin
// and then sent to its places); each pair must leave cleanly whatever order they go
// in, or a body moved or destroyed later still counts partners it no longer has (and
// frozen bodies next to a partner it does have are never thawed).
TEST(PhysicsSleep, ACrowdMadeInOnePlaceSeparatesCleanly) {
    struct Row {
        const char* name;
        int count;
        int destroyEvery;  // every n-th, counted from the middle out; 0: none
    };
    const Row rows[] = {{"moved apart", 24, 0}, {"every third destroyed", 24, 3}, {"all but a few destroyed", 24, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicsScene s;
        s.Ground();
        std::vector<SceneObject*> crowd;
        for (int i = 0; i < r.count; ++i) {
            SceneObject* o = s.Sphere("Ball" + std::to_string(i), {0, 0.4f, 0}, 0.4f);
            Body(o);
            crowd.push_back(o);
        }
        // The middle ones go first: their places in the others' partner lists are
        // neither the first nor the last.
        std::vector<SceneObject*> kept;
        for (int k = 0; k < r.count; ++k) {
            const int i = (r.count / 2 + (k % 2 ? -(k + 1) / 2 : k / 2) + r.count) % r.count;
            SceneObject* o = crowd[static_cast<std::size_t>(i)];
            if (r.destroyEvery && k % r.destroyEvery == 0 && k + 3 < r.count) {
                s.tw->Destroy(o);
            } else {
                o->GetTransform().SetPosition({static_cast<float>(i % 6) * 3, 2, static_cast<float>(i / 6) * 3});
                kept.push_back(o);
            }
        }
        ASSERT_FALSE(kept.empty());
        s.tw.Seconds(4);  // asleep long enough to freeze
        for (SceneObject* o : kept) {
            EXPECT_NEAR(o->GetTransform().Position().y, 0.4f, 0.05f) << o->Name() << " rests on the ground";
            EXPECT_TRUE(o->GetComponent<Rigidbody>()->IsSleeping()) << o->Name();
        }
        // A ball dropped onto one of them off its centre pushes it aside: the frozen
        // one thawed when the falling one's box reached it.
        SceneObject* target = kept.front();
        const Vec3 at = target->GetTransform().Position();
        SceneObject* drop = s.Sphere("Drop", at + Vec3(0.3f, 1.5f, 0), 0.4f);
        Body(drop, 5);
        s.tw.Seconds(3);
        EXPECT_GT(glm::length(target->GetTransform().Position() - at), 0.05f) << "the one hit moved";
        EXPECT_NEAR(drop->GetTransform().Position().y, 0.4f, 0.1f) << "the dropped one came down beside it";
    }
}

}  // namespace
}  // namespace physics_tests

namespace physics_tests {
namespace {

// Put to sleep by game code, a body stops where it is, even in the air, and stays
// until something wakes it: a blow, an awake body running into it, WakeUp.
TEST(PhysicsSleep, ABodyPutToSleepStaysUntilWoken) {
    struct Row {
        const char* name;
        Vec3 start, velocity;
        std::function<void(PhysicsScene&, Rigidbody&)> wake;
        bool fallsAfterWaking;  // else: moves sideways when woken
    };
    const Row rows[] = {
        {"in the air, woken by WakeUp", {0, 5, 0}, {0, 0, 0}, [](PhysicsScene&, Rigidbody& b) { b.WakeUp(); },
         true},
        {"in the air, woken by a blow", {0, 5, 0}, {0, 0, 0},
         [](PhysicsScene&, Rigidbody& b) { b.AddImpulse({0, -1, 0}); }, true},
        {"rolling on the ground, run into", {0, 0.5f, 0}, {3, 0, 0},
         [](PhysicsScene& s, Rigidbody&) {
             SceneObject* other = s.Sphere("Other", {-3, 0.5f, 0}, 0.5f);
             other->AddComponent<Rigidbody>()->SetVelocity({8, 0, 0});
         },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicsScene s;
        s.Ground();
        SceneObject* o = s.Sphere("Ball", r.start, 0.5f);
        Rigidbody* rb = Body(o);
        s.tw.Frame();
        rb->SetVelocity(r.velocity);
        s.tw.Frames(10);
        rb->Sleep();
        const Vec3 where = o->GetTransform().Position();
        s.tw.Seconds(1.5f);
        EXPECT_TRUE(rb->IsSleeping());
        EXPECT_LT(glm::distance(o->GetTransform().Position(), where), 1e-4f) << "it stayed where it was put to sleep";
        r.wake(s, *rb);
        s.tw.Seconds(1.5f);
        const Vec3 after = o->GetTransform().Position();
        if (r.fallsAfterWaking)
            EXPECT_LT(after.y, where.y - 1) << "woken, it fell";
        else
            EXPECT_GT(glm::distance(after, where), 0.5f) << "woken, it was pushed";
    }
}

// Fast small bodies are swept through their step: a helmet knocked off a falling
// character, a hand of someone shot down from the sky.
TEST(PhysicsSleep, AFastSmallBodyDoesNotPassThroughAThinFloor) {
    for (float speed : {20.0f, 60.0f}) {
        SCOPED_TRACE(speed);
        PhysicsScene s;
        s.Box("Roof", {0, 10, 0}, {20, 0.2f, 20});
        SceneObject* o = s.Sphere("Helmet", {0, 14, 0}, 0.16f);
        Rigidbody* rb = Body(o, 4);
        s.tw.Frame();
        rb->SetVelocity({0, -speed, 0});
        s.tw.Seconds(2);
        EXPECT_GT(o->GetTransform().Position().y, 10.0f) << "on the roof, not through it";
    }
}

}  // namespace
}  // namespace physics_tests
