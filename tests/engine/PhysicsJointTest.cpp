// Joints: the shared point holds under gravity and blows, the swing stays in its cone,
// linked bodies pass through each other, both kinematic means still, and the joint
// follows its bodies in and out of the simulation in any order.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/physics/Joint.h"
#include "tests/engine/PhysicsTestSupport.h"

namespace physics_tests {
namespace {

using engine::Joint;

// A 1 x 1 x 1 box 2 m below a kinematic anchor box, hanging from the point midway.
struct Pendulum {
    PhysicsScene s;
    SceneObject* top = s.Box("Top", {0, 10, 0}, {1, 1, 1});
    SceneObject* bob = s.Box("Bob", {0, 8, 0}, {1, 1, 1});
    Rigidbody* topBody = top->AddComponent<Rigidbody>();
    Rigidbody* bobBody = bob->AddComponent<Rigidbody>();
    Joint* joint = nullptr;

    explicit Pendulum(float swing = 45, float twist = 20) {
        // Dynamic first, then kinematic, as a character's main body goes at death: the
        // switched body must not keep turning under the joint's pull.
        topBody->SetKinematic(true);
        bobBody->SetMass(5);
        joint = bob->AddComponent<Joint>();
        joint->connectedBody = engine::Handle<Rigidbody>(topBody);
        joint->anchor = {0, 1, 0};  // 1 m above the bob's centre: (0, 9, 0)
        joint->swingLimit = swing;
        joint->twistLimit = twist;
        joint->SetEnabled(false);
        joint->SetEnabled(true);  // registered after both bodies
    }
    Vec3 AnchorOnBob() const { return bob->GetTransform().TransformPoint({0, 1, 0}); }
    // The angle in degrees between the bob's up axis and the world's.
    float Tilt() const {
        const Vec3 up = bob->GetTransform().Rotation() * Vec3(0, 1, 0);
        return glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
    }
};

TEST(PhysicsJoint, HoldsTheSharedPointUnderGravityAndAfterABlow) {
    Pendulum p;
    ASSERT_TRUE(p.joint->Linked());
    p.s.tw.Seconds(1);
    EXPECT_TRUE(Near(p.AnchorOnBob(), {0, 9, 0}, 0.02f)) << "hanging still";
    EXPECT_TRUE(Near(p.bob->GetTransform().Position(), {0, 8, 0}, 0.03f));

    // A hard sideways blow: the bob swings up to its cone, the point stays shared.
    p.bobBody->AddImpulse({60, 0, 0});
    float maxTilt = 0, maxGap = 0;
    for (int i = 0; i < 120; ++i) {
        p.s.tw.Frame();
        maxTilt = std::max(maxTilt, p.Tilt());
        maxGap = std::max(maxGap, glm::distance(p.AnchorOnBob(), Vec3(0, 9, 0)));
    }
    EXPECT_GT(maxTilt, 30.0f) << "the blow should swing it";
    EXPECT_LT(maxTilt, 45.0f + 8) << "the cone is 45 degrees";
    EXPECT_LT(maxGap, 0.1f);
}

TEST(PhysicsJoint, WithoutTheJointTheBoxFalls) {
    // The same scene with the joint switched off is the control: the bob drops.
    Pendulum p;
    p.joint->SetEnabled(false);
    EXPECT_FALSE(p.joint->Linked());
    p.s.tw.Seconds(1);
    EXPECT_LT(p.bob->GetTransform().Position().y, 5.0f);
}

TEST(PhysicsJoint, BothKinematicStayWhereGameCodePutsThem) {
    Pendulum p;
    p.bobBody->SetKinematic(true);
    p.bob->GetTransform().SetPosition({3, 4, 0});  // far from where the joint wants it
    p.s.tw.Seconds(0.5f);
    EXPECT_EQ(p.bob->GetTransform().Position(), Vec3(3, 4, 0));
    EXPECT_FALSE(p.joint->Linked());
    // Freed, it hangs from where the joint takes hold: that pose is the rest pose.
    p.bobBody->SetKinematic(false);
    EXPECT_TRUE(p.joint->Linked());
    p.s.tw.Seconds(2);
    EXPECT_TRUE(Near(p.AnchorOnBob(), {3, 5, 0}, 0.1f));
    EXPECT_GT(p.bob->GetTransform().Position().y, 3.5f) << "it should hang, not fall";
}

TEST(PhysicsJoint, LinkedBodiesPassThroughEachOther) {
    PhysicsScene s;
    s.Ground();
    // Two overlapping boxes on the ground: unlinked they would be pushed apart.
    SceneObject* a = s.Box("A", {0, 0.5f, 0}, {1, 1, 1});
    SceneObject* b = s.Box("B", {0.4f, 0.5f, 0}, {1, 1, 1});
    a->AddComponent<Rigidbody>();
    b->AddComponent<Rigidbody>();
    Joint* j = b->AddComponent<Joint>();
    j->connectedBody = engine::Handle<Rigidbody>(a->GetComponent<Rigidbody>());
    j->anchor = {-0.2f, 0, 0};
    j->SetEnabled(false);
    j->SetEnabled(true);
    s.tw.Seconds(1);
    EXPECT_LT(glm::distance(a->GetTransform().Position(), b->GetTransform().Position()), 0.45f);
}

TEST(PhysicsJoint, FollowsItsBodiesInAndOut) {
    Pendulum p;
    // The connected body leaves: the joint lets go, and nothing dangles.
    p.topBody->SetEnabled(false);
    EXPECT_FALSE(p.joint->Linked());
    p.s.tw.Frames(10);
    // Back again: linked from the pose the bodies have now.
    p.topBody->SetEnabled(true);
    p.topBody->SetKinematic(true);
    EXPECT_TRUE(p.joint->Linked());
    const Vec3 anchor = p.AnchorOnBob();
    p.s.tw.Seconds(0.5f);
    EXPECT_TRUE(Near(p.AnchorOnBob(), anchor, 0.1f));

    // A joint registered before its bodies waits for them.
    PhysicsScene s;
    SceneObject* a = s.Object("A", {0, 5, 0});
    SceneObject* b = s.Object("B", {0, 4, 0});
    Joint* j = b->AddComponent<Joint>();
    EXPECT_FALSE(j->Linked());
    auto* ra = a->AddComponent<Rigidbody>();
    j->connectedBody = engine::Handle<Rigidbody>(ra);
    b->AddComponent<Rigidbody>();
    EXPECT_TRUE(j->Linked());
    // A joint to its own body holds nothing and says so once, however often the
    // bodies around it are rebuilt.
    {
        engine::LogCapture log;
        Joint* self = b->AddComponent<Joint>();
        self->connectedBody = engine::Handle<Rigidbody>(b->GetComponent<Rigidbody>());
        self->SetEnabled(false);
        self->SetEnabled(true);
        a->GetComponent<Rigidbody>()->SetEnabled(false);
        a->GetComponent<Rigidbody>()->SetEnabled(true);
        EXPECT_FALSE(self->Linked());
        EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                                [](const engine::LogLine& l) {
                                    return l.text.find("connects its body to itself") != std::string::npos;
                                }),
                  1);
        EXPECT_TRUE(j->Linked());
    }
    // Destroying either side in any order is safe.
    s.tw->Destroy(a);
    s.tw.Frame();
    EXPECT_FALSE(j->Linked());
    s.tw.Frames(3);
}

// The connected body changed while the joint holds: the joint keeps the bodies it
// holds until it lets go (a body it holds leaving or turning kinematic must not leave
// it holding a ghost), and takes the new one when it takes hold again.
TEST(PhysicsJoint, AConnectedBodyChangedWhileLinkedCountsAtTheNextHold) {
    PhysicsScene s;
    SceneObject* top = s.Object("Top", {0, 10, 0});  // a body without colliders
    auto* topBody = top->AddComponent<Rigidbody>();
    topBody->SetUseGravity(false);
    SceneObject* bob = s.Box("Bob", {0, 8, 0}, {1, 1, 1});
    bob->AddComponent<Rigidbody>();
    SceneObject* hook = s.Box("Hook", {4, 12, 0}, {1, 1, 1});
    auto* hookBody = hook->AddComponent<Rigidbody>();
    hookBody->SetKinematic(true);
    auto* joint = bob->AddComponent<Joint>();
    joint->connectedBody = engine::Handle<Rigidbody>(topBody);
    joint->anchor = {0, 1, 0};
    joint->SetEnabled(false);
    joint->SetEnabled(true);
    ASSERT_TRUE(joint->Linked());
    s.tw.Frames(5);

    joint->connectedBody = engine::Handle<Rigidbody>(hookBody);
    topBody->SetKinematic(true);  // lets go of the top, takes the hook
    EXPECT_TRUE(joint->Linked());
    const Vec3 held = bob->GetTransform().TransformPoint({0, 1, 0});
    s.tw.Seconds(1);
    EXPECT_TRUE(Near(bob->GetTransform().TransformPoint({0, 1, 0}), held, 0.05f)) << "the hook holds it";
    topBody->SetEnabled(false);
    s.tw.Frames(5);
    EXPECT_TRUE(joint->Linked());
}

}  // namespace
}  // namespace physics_tests
