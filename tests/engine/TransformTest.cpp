// Transforms: world poses derived through the hierarchy (checked against plain matrix
// products under random edits, so stale cached poses show), re-parenting, look-ups by
// path, and the relative moves game code uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::Quat;
using engine::Space;
using engine::Transform;
using engine::Vec3;

// Within `eps`, relative to the size of the expected value beyond 1.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    // The bound grows with the expected vector: with the default eps, an expected length of 10
    // allows an error of 0.01, while a length of 0.5 or even zero still allows 0.001.
    EXPECT_LT(glm::distance(a, b), eps * std::max(1.0f, glm::length(b))) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                        << b.x << ", " << b.y << ", " << b.z << ")";
}
// A quaternion and its negation describe the same rotation, so the sign of the dot product is
// dropped; unit quaternions for equal rotations then give 1.
void ExpectSameRotation(const Quat& a, const Quat& b, float eps = 1e-4f) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, eps);
}

// The world `tw` comes from the base fixture; Moves derives from this class too, so the
// parameterized cases get the same setup.
class Transforms : public WorldTest {};

// Reference: the world matrix as the product of every ancestor's T * R * S. With
// uniform scales that is exactly the pose the engine describes.
glm::mat4 WorldMatrix(const Transform& t) {
    // Read from right to left: a point is scaled first, then rotated, then moved into the parent's
    // space.
    glm::mat4 local = glm::translate(glm::mat4(1), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
                      glm::scale(glm::mat4(1), t.LocalScale());
    // Recurses up to the root and recomputes everything from local values on every call, so a
    // stale world pose cached inside Transform cannot leak into the reference.
    return t.Parent() ? WorldMatrix(*t.Parent()) * local : local;
}
// Multiplies the local rotations directly instead of extracting a rotation from the matrix, which
// would first need the scale divided out.
Quat WorldRotation(const Transform& t) {
    return t.Parent() ? WorldRotation(*t.Parent()) * t.LocalRotation() : t.LocalRotation();
}

// Random edits on a ten-node hierarchy, each followed by a few queries. A pose that an edit of
// some ancestor failed to invalidate shows up as a mismatch with the reference functions.
TEST_F(Transforms, WorldPosesFollowEveryEditInAnyOrder) {
    // The fixed seed repeats the same edits on each run, so a reported step number can be reached
    // again.
    engine::Random rng(7);
    std::vector<Transform*> nodes;
    for (int i = 0; i < 10; ++i) {
        // Parents are drawn from nodes already made, so the starting hierarchy is one tree under
        // N0 and has no cycle.
        Transform* parent = i == 0 ? nullptr : nodes[rng.Index(nodes.size())];
        nodes.push_back(&tw.Create(engine::Str("N", i), parent)->GetTransform());
    }
    auto randomVec = [&](float lo, float hi) {
        return Vec3(rng.Range(lo, hi), rng.Range(lo, hi), rng.Range(lo, hi));
    };
    for (int step = 0; step < 2000; ++step) {
        Transform& t = *nodes[rng.Index(nodes.size())];
        // Values 0 to 5 pick an edit; the rest fall to the default, so some steps query without a
        // change in between.
        switch (rng.Range(0, 8)) {
            case 0: t.SetLocalPosition(randomVec(-5, 5)); break;
            case 1: t.SetLocalEulerAngles(randomVec(-180, 180)); break;
            // One number for all three axes keeps the scale uniform, which the matrix reference
            // relies on. The limits are reciprocals close to 1, so even ten such scales multiplied
            // along a chain stay between about 0.11 and 9.3.
            case 2: t.SetLocalScale(Vec3(rng.Range(0.8f, 1.25f))); break;
            case 3: {  // world position asked for is the one obtained
                const Vec3 p = randomVec(-10, 10);
                t.SetPosition(p);
                ExpectNear(t.Position(), p);
                break;
            }
            case 4: {
                const Quat q = engine::QuatFromEuler(randomVec(-180, 180));
                t.SetRotation(q);
                ExpectSameRotation(t.Rotation(), q);
                break;
            }
            case 5: {  // re-parent somewhere legal, keeping the world pose or the local one
                Transform& p = *nodes[rng.Index(nodes.size())];
                // IsChildOf is also true for the node itself, so this skips both t and its
                // descendants, which SetParent would refuse. The break leaves only the switch; the
                // queries below still run.
                if (p.IsChildOf(t)) break;
                const bool keepWorld = rng.Range(0, 2) == 1;
                // Taken before SetParent, because afterwards the old pose can no longer be read.
                const Vec3 wp = t.Position(), lp = t.LocalPosition();
                const Quat wr = t.Rotation();
                t.SetParent(&p, keepWorld);
                if (keepWorld) {
                    ExpectNear(t.Position(), wp);
                    ExpectSameRotation(t.Rotation(), wr);
                } else {
                    // Exact equality, not ExpectNear: without keepWorld the local position is to
                    // be left untouched, not recomputed.
                    EXPECT_EQ(t.LocalPosition(), lp);
                }
                break;
            }
            default: break;  // queries only
        }
        // Ask a few nodes, leaving others stale until later.
        for (int q = 0; q < 3; ++q) {
            const Transform& n = *nodes[rng.Index(nodes.size())];
            const glm::mat4 m = WorldMatrix(n);
            // The fourth column of the matrix is its translation, which is the node's world
            // position.
            ExpectNear(n.Position(), Vec3(m[3]));
            ExpectSameRotation(n.Rotation(), WorldRotation(n));
            // A point off the origin, with different components, so that wrong rotation or scale
            // shows as well as a wrong position.
            const Vec3 local(1, -2, 0.5f);
            ExpectNear(n.TransformPoint(local), Vec3(m * glm::vec4(local, 1)));
            // The helpers record failures without ending the test, so this stops at the first bad
            // step instead of repeating the mismatch through the remaining ones.
            if (HasFailure()) FAIL() << "at step " << step;
        }
    }
}

// The scale here differs per axis, which the random test avoids. The child has no rotation of its
// own, so the expected values can be worked out by hand.
TEST_F(Transforms, ScaledRotatedParentMapsPointsBothWays) {
    Transform& parent = tw.Create("P")->GetTransform();
    parent.SetLocalPosition({3, 0, -1});
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 1, 0.5f});
    Transform& child = tw.Create("C", &parent)->GetTransform();
    // The parent's scale turns this into (2, 2, 2), its yaw into (2, 2, -2), and its position into
    // (5, 2, -3), the value expected below.
    child.SetLocalPosition({1, 2, 4});
    // Yaw 90 turns local +X to world -Z and local +Z to world +X.
    ExpectNear(child.Position(), Vec3(3 + 4 * 0.5f, 2, -1 - 2));
    ExpectNear(child.LossyScale(), Vec3(2, 1, 0.5f));

    // Both orders of the round trip are checked, since a wrong scale or rotation order could
    // cancel out in one of them.
    for (const Vec3& p : {Vec3(0), Vec3(1, 2, 3), Vec3(-4, 0.5f, 9)}) {
        ExpectNear(child.InverseTransformPoint(child.TransformPoint(p)), p);
        ExpectNear(child.TransformPoint(child.InverseTransformPoint(p)), p);
        ExpectNear(child.InverseTransformDirection(child.TransformDirection(p)), p);
    }
    child.SetPosition({0, 0, 0});
    ExpectNear(child.Position(), Vec3(0));
}

TEST_F(Transforms, ZeroScaleParentGivesNoNonsense) {
    Transform& parent = tw.Create("P")->GetTransform();
    parent.SetLocalScale(Vec3(0));
    Transform& child = tw.Create("C", &parent)->GetTransform();
    // Converting a world position to a local one means dividing by the parent's scale, here zero;
    // the result has to stay a number even though no local position can reach this point.
    child.SetPosition({1, 2, 3});
    const Vec3 p = child.LocalPosition();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    const Vec3 back = child.InverseTransformPoint({5, 5, 5});
    EXPECT_FALSE(std::isnan(back.x) || std::isinf(back.x));
}

TEST_F(Transforms, ParentingUnderADescendantIsRefused) {
    Transform& a = tw.Create("A")->GetTransform();
    Transform& b = tw.Create("B", &a)->GetTransform();
    Transform& c = tw.Create("C", &b)->GetTransform();
    // Must exist before the refused calls, so that their error is captured.
    engine::LogCapture log;
    // A is the ancestor of B and C, so this would close a loop; the next call tries the shortest
    // loop, a node under itself. Both must leave the hierarchy as it was.
    a.SetParent(&c);
    a.SetParent(&a);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(c.Parent(), &b);
    EXPECT_TRUE(log.Contains("descendant", engine::LogLevel::Error));
    // The three objects still form one tree, so A is the only root.
    EXPECT_EQ(tw->ContentScene().Roots().size(), 1u);
}

TEST_F(Transforms, HierarchyLookUps) {
    Transform& root = tw.Create("Root")->GetTransform();
    Transform& arm = tw.Create("Arm", &root)->GetTransform();
    Transform& hand = tw.Create("Hand", &arm)->GetTransform();
    Transform& leg = tw.Create("Leg", &root)->GetTransform();
    EXPECT_EQ(root.Find("Arm/Hand"), &hand);
    EXPECT_EQ(root.Find("Leg"), &leg);
    EXPECT_EQ(root.Find("Hand"), nullptr) << "paths go one level at a time";
    EXPECT_EQ(root.Find("Arm/Nope"), nullptr);
    EXPECT_EQ(&hand.Root(), &root);
    EXPECT_TRUE(hand.IsChildOf(root));
    EXPECT_TRUE(hand.IsChildOf(hand));
    EXPECT_FALSE(root.IsChildOf(hand));
    EXPECT_FALSE(leg.IsChildOf(arm));
    // Only direct children count: Hand is two levels down and is left out.
    EXPECT_EQ(root.ChildCount(), 2u);
    EXPECT_EQ(root.Child(1), &leg);
    // An index past the last child gives null.
    EXPECT_EQ(root.Child(2), nullptr);

    // Moving a subtree between parents keeps the children lists and scene roots right.
    arm.SetParent(&leg);
    EXPECT_EQ(root.ChildCount(), 1u);
    EXPECT_EQ(root.Find("Leg/Arm/Hand"), &hand);
    // A null parent makes Arm a scene root next to Root, and a path looked up from the world then
    // starts at Arm.
    arm.SetParent(nullptr);
    EXPECT_EQ(tw->ContentScene().Roots().size(), 2u);
    EXPECT_EQ(tw->Find("Arm/Hand"), &hand.Object());
}

struct MoveCase {
    const char* name;
    // Passed whole to QuatFromEuler. The yaw sits in the y component: {0, 90, 0} faces world +X in
    // the cases below.
    Vec3 yawPitchRoll;  // starting orientation
    bool rotate;        // false: Translate
    Vec3 amount;
    Space space;
    // Both expectations are in world space, whatever space the move itself uses.
    Vec3 expectPosition;
    Vec3 expectForward;
};

// Transforms is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Moves : public Transforms, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, AlongTheRightAxes) {
    const MoveCase& c = GetParam();
    Transform& parent = tw.Create("P")->GetTransform();
    parent.SetLocalEulerAngles({0, 180, 0});  // a turned parent must not change the meaning
    Transform& t = tw.Create("T", &parent)->GetTransform();
    // Set in world space, so the parent's half turn does not alter the starting pose the case
    // names.
    t.SetRotation(engine::QuatFromEuler(c.yawPitchRoll));
    t.SetPosition(Vec3(0));
    if (c.rotate)
        t.Rotate(c.amount, c.space);
    else
        t.Translate(c.amount, c.space);
    ExpectNear(t.Position(), c.expectPosition);
    ExpectNear(t.Forward(), c.expectForward);
}

// In TranslateSelf the object faces +X, so 2 along its own forward ends at {2, 0, 0}. In
// RotateWorld the forward already lies along the axis of rotation and stays put, while RotateSelf
// tips the same forward down to -Y.
INSTANTIATE_TEST_SUITE_P(
    Cases, Moves,
    ::testing::Values(
        MoveCase{"TranslateSelf", {0, 90, 0}, false, {0, 0, 2}, Space::Self, {2, 0, 0}, {1, 0, 0}},
        MoveCase{"TranslateWorld", {0, 90, 0}, false, {0, 0, 2}, Space::World, {0, 0, 2}, {1, 0, 0}},
        // Pitch about its own (turned) right axis vs about the world's X axis.
        MoveCase{"RotateSelf", {0, 90, 0}, true, {90, 0, 0}, Space::Self, {0, 0, 0}, {0, -1, 0}},
        MoveCase{"RotateWorld", {0, 90, 0}, true, {90, 0, 0}, Space::World, {0, 0, 0}, {1, 0, 0}},
        MoveCase{"YawWorld", {0, 0, 0}, true, {0, -90, 0}, Space::World, {0, 0, 0}, {-1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transforms, LookAtPointsForwardAndKeepsUpright) {
    Transform& t = tw.Create("Eye")->GetTransform();
    t.SetPosition({1, 1, 1});
    // The last target is straight above the eye, where the view direction is parallel to world up
    // and the upright rule alone fixes no orientation.
    for (const Vec3& target : {Vec3(5, 1, 1), Vec3(1, 1, -7), Vec3(4, 5, 6), Vec3(1, 9, 1)}) {
        t.LookAt(target);
        ExpectNear(t.Forward(), glm::normalize(target - Vec3(1, 1, 1)));
        // Only a level view has its up vector exactly at world up; looking up or down tilts it.
        // The targets are literals, so the exact comparison holds.
        if (target.y == 1) {
            ExpectNear(t.Up(), Vec3(0, 1, 0));
        }
    }
    const Quat before = t.Rotation();
    // The direction to its own position has zero length and cannot be normalized, so the rotation
    // from the last target must survive.
    t.LookAt({1, 1, 1});  // its own position: no change
    ExpectSameRotation(t.Rotation(), before);
}

}  // namespace
}  // namespace engine_tests
