// Transform tweens: every kind reaches exactly its end value at its duration and sits
// at the eased point halfway; world and local forms under a posed (and moving) parent;
// start values read when the tween starts; delays, loops and the default ease.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "tests/engine/TweenTestSupport.h"

namespace tween_tests {
namespace {

using engine::Axis;
using engine::Ease;
using engine::EaseValue;
using engine::QuatFromEuler;
using engine::Transform;
using engine::TweenHandle;
using engine::TweenManager;
using testing_support::TestWorld;
using testing_support::TestWorldOptions;

// Runs tweens in a small test world, frame by frame, and compares what the transform then reads
// with the start, the eased point in between and the end. The tables pair a function that makes a
// one-second tween with the result it should give, so one test body serves all rows. Read puts
// positions, scales and rotations into one Vec4 form; Expected and Matches turn rotations back
// into quaternions before working with them. Each pass builds its own world, so no tween or
// default ease carries over. With this default frame time 60 frames make one second.
constexpr TestWorldOptions kBare{.withContent = false};

// ---------------------------------------------------------------- every kind on a root

enum class Value { Position, LocalPosition, Rotation, LocalRotation, LocalScale };

// Packs the chosen value for the shared comparisons: a position or scale gets 0 as its fourth
// component, which then never differs, and a rotation keeps the order x, y, z, w that AsQuat
// relies on.
Vec4 Read(const Transform& t, Value v) {
    switch (v) {
        case Value::Position: return Vec4(t.Position(), 0);
        case Value::LocalPosition: return Vec4(t.LocalPosition(), 0);
        case Value::Rotation: { const Quat q = t.Rotation(); return {q.x, q.y, q.z, q.w}; }
        case Value::LocalRotation: { const Quat q = t.LocalRotation(); return {q.x, q.y, q.z, q.w}; }
        case Value::LocalScale: return Vec4(t.LocalScale(), 0);
    }
    return {};
}
bool IsRotation(Value v) { return v == Value::Rotation || v == Value::LocalRotation; }
// Quat's constructor takes w first while the Vec4 holds it last: {0, 0, 0, 1} becomes Quat(1, 0,
// 0, 0), no rotation.
Quat AsQuat(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }
Vec4 AsVec4(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

// The axes differ, so a tween that wrote the wrong one would show. MoveAxisY's expected end {1,
// 10, 3} takes its x and z from here; change them together.
const Vec3 kStartPosition{1, 2, 3};
// A yaw in degrees. RotateEuler goes on to 120 about the same axis, so its linear midpoint is a
// yaw of 75.
const Vec3 kStartEuler{0, 30, 0};
const Vec3 kStartScale{1, 2, 3};

struct KindCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing; constants at
    // namespace scope can still be named in them.
    TweenHandle (*make)(TweenManager&, Transform&);  // one second long
    Value value;
    Vec4 end;  // of the read value
};

// Has to be of unit length, because the end check compares its components directly and the axis
// (1, 1, 0) is longer than 1. It also has to stand above kKinds: objects at namespace scope are
// initialised in order within a file, and the table copies its components.
const Quat kEndRotation = glm::normalize(engine::AngleAxis(70, Vec3(1, 1, 0)));

// The targets have no parent, so world and local kinds start from the same numbers. Rows for one
// axis list the start's values for the other two, which checks that these stay put.
const KindCase kKinds[] = {
    {"Move", [](TweenManager& m, Transform& t) { return m.Move(t, {4, -2, 7}, 1); },
     Value::Position, {4, -2, 7, 0}},
    {"MoveLocal", [](TweenManager& m, Transform& t) { return m.MoveLocal(t, {-1, 0, 5}, 1); },
     Value::LocalPosition, {-1, 0, 5, 0}},
    {"MoveAxisY", [](TweenManager& m, Transform& t) { return m.MoveAxis(t, Axis::Y, 10, 1); },
     Value::Position, {1, 10, 3, 0}},
    {"MoveAxisLocalX", [](TweenManager& m, Transform& t) { return m.MoveAxisLocal(t, Axis::X, -4, 1); },
     Value::LocalPosition, {-4, 2, 3, 0}},
    {"RotateEuler", [](TweenManager& m, Transform& t) { return m.Rotate(t, Vec3{0, 120, 0}, 1); },
     Value::Rotation, AsVec4(QuatFromEuler({0, 120, 0}))},
    {"RotateQuat", [](TweenManager& m, Transform& t) { return m.Rotate(t, kEndRotation, 1); },
     Value::Rotation, AsVec4(kEndRotation)},
    {"RotateLocalEuler", [](TweenManager& m, Transform& t) { return m.RotateLocal(t, Vec3{40, 30, 10}, 1); },
     Value::LocalRotation, AsVec4(QuatFromEuler({40, 30, 10}))},
    {"RotateLocalQuat", [](TweenManager& m, Transform& t) { return m.RotateLocal(t, kEndRotation, 1); },
     Value::LocalRotation, AsVec4(kEndRotation)},
    {"ScaleVector", [](TweenManager& m, Transform& t) { return m.Scale(t, Vec3{3, 0.5f, 1}, 1); },
     Value::LocalScale, {3, 0.5f, 1, 0}},
    {"ScaleUniform", [](TweenManager& m, Transform& t) { return m.Scale(t, 0.25f, 1); },
     Value::LocalScale, {0.25f, 0.25f, 0.25f, 0}},
};

// What the value should read at eased progress `e` from `start`.
Vec4 Expected(const KindCase& c, const Vec4& start, float e) {
    // slerp takes the shorter arc whatever the signs of the two quaternions, so either may be
    // given as q or -q.
    if (IsRotation(c.value)) return AsVec4(glm::slerp(AsQuat(start), AsQuat(c.end), e));
    // For MoveAxisY at OutQuad's midpoint, 0.75, y is 2 + (10 - 2) * 0.75 = 8, while x and z,
    // whose start and end agree, stay at 1 and 3.
    return start + (c.end - start) * e;
}

::testing::AssertionResult Matches(const KindCase& c, const Vec4& actual, const Vec4& expected, float tol) {
    if (IsRotation(c.value)) return Near(AsQuat(actual), AsQuat(expected), tol);
    return Near(actual, expected, tol);
}

class TweenKinds : public ::testing::TestWithParam<KindCase> {};

// Splits the second into 30, 29 and 1 frames to look at the midpoint, the last frame before the
// end and the end itself, then runs 10 more to see that the tween has let go.
TEST_P(TweenKinds, HalfwayAtTheEasedPointAndExactlyAtTheEndAfterTheDuration) {
    const KindCase& c = GetParam();
    struct EaseCase {
        bool set;
        Ease ease;  // expected curve; the manager's default (OutQuad) when not set
    };
    for (EaseCase ec : {EaseCase{false, Ease::OutQuad}, EaseCase{true, Ease::Linear},
                        EaseCase{true, Ease::InOutCubic}}) {
        SCOPED_TRACE(engine::EaseName(ec.ease));
        TestWorld w(kBare);
        Transform& t = w.Create("Target")->GetTransform();
        t.SetLocalPosition(kStartPosition);
        t.SetLocalEulerAngles(kStartEuler);
        t.SetLocalScale(kStartScale);
        const Vec4 start = Read(t, c.value);

        TweenHandle h = c.make(Tweens(w), t);
        if (ec.set) h.SetEase(ec.ease);
        EXPECT_TRUE(h.IsActive());
        EXPECT_TRUE(Matches(c, Read(t, c.value), start, 1e-6f)) << "creating a tween moves nothing";

        w.Frames(30);
        EXPECT_TRUE(Matches(c, Read(t, c.value), Expected(c, start, EaseValue(ec.ease, 0.5f)), 1e-4f));
        w.Frames(29);
        EXPECT_TRUE(h.IsActive()) << "finished early";
        // The tolerance must stay below what is left to go on frame 59. InOutCubic leaves the
        // least, 4 * (1/60)^3 or about 0.0000185 of the way; for ScaleUniform's z, from 3 to 0.25,
        // that is about 0.00005, still more than 1e-6.
        EXPECT_FALSE(Matches(c, Read(t, c.value), c.end, 1e-6f)) << "at the end a frame early";

        w.Frame();
        const Vec4 atEnd = Read(t, c.value);
        if (IsRotation(c.value)) {
            // Interpolation may arrive at either sign of the same rotation, so both are accepted,
            // but each component has to match.
            EXPECT_TRUE(Near(atEnd, c.end, 1e-6f) || Near(atEnd, -c.end, 1e-6f)) << Text(atEnd);
        } else {
            // No tolerance here: the end must be the given value itself, not a result of start +
            // (end - start) * 1, which can round to a neighbour.
            EXPECT_EQ(atEnd.x, c.end.x);
            EXPECT_EQ(atEnd.y, c.end.y);
            EXPECT_EQ(atEnd.z, c.end.z);
        }
        EXPECT_FALSE(h.IsActive());
        w.Frames(10);
        EXPECT_TRUE(Matches(c, Read(t, c.value), atEnd, 1e-6f)) << "a finished tween still writes";
    }
}

INSTANTIATE_TEST_SUITE_P(Each, TweenKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- world and local under a parent

struct ParentCase {
    const char* name;
    TweenHandle (*make)(TweenManager&, Transform& child);  // one second long
    // Checks the child once done; the parent may have moved meanwhile.
    void (*check)(const Transform& child, const Transform& parent);
};

const Vec3 kWorldTarget{0, 5, 0};
// The same numbers as the world target, but meant in the parent's space: with the parent still at
// (10, 0, 0) and scaled by 2, this point is (10, 10, 0) in the world, so mixing up the spaces ends
// somewhere else.
const Vec3 kLocalTarget{0, 5, 0};

const ParentCase kParentCases[] = {
    {"MoveIsInWorldSpace", [](TweenManager& m, Transform& c) { return m.Move(c, kWorldTarget, 1); },
     [](const Transform& c, const Transform& p) {
         EXPECT_TRUE(Near(c.Position(), kWorldTarget, 1e-4f));
         EXPECT_TRUE(Near(c.LocalPosition(), p.InverseTransformPoint(kWorldTarget), 1e-4f));
     }},
    {"MoveLocalIsInParentSpace", [](TweenManager& m, Transform& c) { return m.MoveLocal(c, kLocalTarget, 1); },
     [](const Transform& c, const Transform& p) {
         // A local value does not pass through the parent, so it must match exactly; the world
         // position below is worked out through the parent and gets a tolerance.
         EXPECT_EQ(c.LocalPosition(), kLocalTarget);
         EXPECT_TRUE(Near(c.Position(), p.TransformPoint(kLocalTarget), 1e-4f));
     }},
    {"MoveAxisIsWorldY", [](TweenManager& m, Transform& c) { return m.MoveAxis(c, Axis::Y, 5, 1); },
     [](const Transform& c, const Transform&) { EXPECT_NEAR(c.Position().y, 5, 1e-4f); }},
    {"MoveAxisLocalIsLocalY", [](TweenManager& m, Transform& c) { return m.MoveAxisLocal(c, Axis::Y, 5, 1); },
     [](const Transform& c, const Transform&) {
         EXPECT_EQ(c.LocalPosition().y, 5);
         EXPECT_EQ(c.LocalPosition().x, 1) << "other local axes untouched";
     }},
    {"RotateIsWorld", [](TweenManager& m, Transform& c) { return m.Rotate(c, Vec3{0, 0, 0}, 1); },
     [](const Transform& c, const Transform& p) {
         EXPECT_TRUE(Near(c.Rotation(), engine::IdentityQuat(), 1e-5f));
         EXPECT_TRUE(Near(c.LocalRotation(), glm::inverse(p.Rotation()), 1e-5f));
     }},
    {"RotateLocalIsLocal", [](TweenManager& m, Transform& c) { return m.RotateLocal(c, Vec3{0, 0, 0}, 1); },
     [](const Transform& c, const Transform& p) {
         EXPECT_TRUE(Near(c.LocalRotation(), engine::IdentityQuat(), 1e-6f));
         EXPECT_TRUE(Near(c.Rotation(), p.Rotation(), 1e-5f));
     }},
};

class TweenUnderParent : public ::testing::TestWithParam<ParentCase> {};

TEST_P(TweenUnderParent, EndsWhereItsSpaceSays) {
    const ParentCase& pc = GetParam();
    for (bool parentMoves : {false, true}) {
        SCOPED_TRACE(parentMoves ? "parent moving" : "parent still");
        TestWorld w(kBare);
        Transform& parent = w.Create("Parent")->GetTransform();
        parent.SetLocalPosition({10, 0, 0});
        parent.SetLocalEulerAngles({0, 90, 0});
        parent.SetLocalScale(Vec3(2));
        Transform& child = w.Create("Child", &parent)->GetTransform();
        child.SetLocalPosition({1, 0, 0});

        TweenHandle h = pc.make(Tweens(w), child);
        for (int i = 0; i < 60; ++i) {
            if (parentMoves) {
                // The parent moves before the frame, so the tween's last step sees its final pose;
                // moved afterwards, it would carry the child off its world target. Over 60 frames
                // it goes to about (16, 3, 0) and turns from 90 to 150 degrees.
                parent.SetLocalPosition(parent.LocalPosition() + Vec3(0.1f, 0.05f, 0));
                parent.Rotate(Vec3(0, 1, 0), 1.0f, engine::Space::World);
            }
            w.Frame();
        }
        EXPECT_FALSE(h.IsActive());
        pc.check(child, parent);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, TweenUnderParent, ::testing::ValuesIn(kParentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Halfway, world tweens are halfway in the world and local ones halfway in the parent.
struct HalfwayCase {
    const char* name;
    TweenHandle (*make)(TweenManager&, Transform& child);  // one second long
    Value value;
    // For a yOnly row just the y counts; the test replaces x and z with the start's.
    Vec4 end;
    bool yOnly;  // one axis: the others keep the start's
};

const HalfwayCase kHalfwayCases[] = {
    {"Move", [](TweenManager& m, Transform& c) { return m.Move(c, {0, 5, 0}, 1); }, Value::Position, {0, 5, 0, 0}, false},
    {"MoveLocal", [](TweenManager& m, Transform& c) { return m.MoveLocal(c, {0, 5, 0}, 1); },
     Value::LocalPosition, {0, 5, 0, 0}, false},
    {"MoveAxis", [](TweenManager& m, Transform& c) { return m.MoveAxis(c, Axis::Y, 5, 1); }, Value::Position,
     {0, 5, 0, 0}, true},
    {"MoveAxisLocal", [](TweenManager& m, Transform& c) { return m.MoveAxisLocal(c, Axis::Y, 5, 1); },
     Value::LocalPosition, {0, 5, 0, 0}, true},
    {"Rotate", [](TweenManager& m, Transform& c) { return m.Rotate(c, Vec3{0, -40, 0}, 1); }, Value::Rotation,
     AsVec4(QuatFromEuler({0, -40, 0})), false},
    {"RotateLocal", [](TweenManager& m, Transform& c) { return m.RotateLocal(c, Vec3{0, -40, 0}, 1); },
     Value::LocalRotation, AsVec4(QuatFromEuler({0, -40, 0})), false},
};

class TweenHalfwayUnderParent : public ::testing::TestWithParam<HalfwayCase> {};

TEST_P(TweenHalfwayUnderParent, IsHalfwayInItsOwnSpace) {
    const HalfwayCase& hc = GetParam();
    TestWorld w(kBare);
    Transform& parent = w.Create("Parent")->GetTransform();
    parent.SetLocalPosition({3, 10, -2});
    parent.SetLocalEulerAngles({0, 70, 20});
    parent.SetLocalScale({2, 0.5f, 1});
    Transform& child = w.Create("Child", &parent)->GetTransform();
    child.SetLocalPosition({1, 2, 3});
    child.SetLocalEulerAngles({10, 0, 0});
    const Vec4 start = Read(child, hc.value);
    // MoveAxisLocal starts at (1, 2, 3), so its end is (1, 5, 3) and halfway is (1, 3.5, 3).
    const Vec4 end = hc.yOnly ? Vec4(start.x, hc.end.y, start.z, 0) : hc.end;
    // Borrows the first table's row type so that Expected and Matches can be used again; they read
    // only `value` and `end`.
    const KindCase asKind{hc.name, hc.make, hc.value, end};
    hc.make(Tweens(w), child).SetEase(Ease::Linear);
    w.Frames(30);
    EXPECT_TRUE(Matches(asKind, Read(child, hc.value), Expected(asKind, start, 0.5f), 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(Each, TweenHalfwayUnderParent, ::testing::ValuesIn(kHalfwayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A world move is a straight line in the world even while the parent turns under it.
TEST(TweenWorldMove, FollowsAWorldLineUnderATurningParent) {
    TestWorld w(kBare);
    Transform& parent = w.Create("Parent")->GetTransform();
    // Puts the child's start at (2, 0, 0) in the world, so frame 30 should find it at (1, 0, 3).
    parent.SetLocalScale(Vec3(2));
    Transform& child = w.Create("Child", &parent)->GetTransform();
    child.SetLocalPosition({1, 0, 0});
    const Vec3 start = child.Position();
    const Vec3 target{0, 0, 6};
    Tweens(w).Move(child, target, 1).SetEase(Ease::Linear);
    for (int i = 1; i <= 60; ++i) {
        w.Frame();  // the first frame reads the start, before the parent has turned
        if (i % 15 == 0) {
            const float f = static_cast<float>(i) / 60;
            EXPECT_TRUE(Near(child.Position(), start + (target - start) * f, 1e-3f)) << "frame " << i;
        }
        // Turned after the check: 3 degrees at 2 units from the parent shift the child by about
        // 0.1, far over the tolerance, until the next frame puts it back on the line.
        parent.Rotate(Vec3(0, 1, 0), 3.0f, engine::Space::World);
    }
}

// ---------------------------------------------------------------- one axis, start values, delay

TEST(TweenAxis, LeavesTheOtherAxesToOtherCode) {
    TestWorld w(kBare);
    Transform& t = w.Create("Target")->GetTransform();
    t.SetLocalPosition({1, 2, 3});
    TweenHandle h = Tweens(w).MoveAxis(t, Axis::Y, 10, 1);
    for (int i = 0; i < 60; ++i) {
        // Runs before the tween's step, so the tween writes last and y can be exactly 10. The 60
        // pushes add up to x = 1 + 6 and z = 3 - 3, with rounding that the tolerance below allows
        // for.
        t.SetPosition(t.Position() + Vec3(0.1f, 0, -0.05f));  // someone else moves it sideways
        w.Frame();
    }
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(t.Position().y, 10);
    EXPECT_NEAR(t.Position().x, 7, 1e-3f);
    EXPECT_NEAR(t.Position().z, 0, 1e-3f);
}

TEST(TweenStart, ValuesAreReadWhenTheDelayEndsNotAtCreation) {
    TestWorld w(kBare);
    Transform& t = w.Create("Target")->GetTransform();
    TweenHandle h = Tweens(w).MoveLocal(t, {10, 0, 0}, 1).SetDelay(0.5f).SetEase(Ease::Linear);
    w.Frames(15);
    EXPECT_EQ(t.LocalPosition(), Vec3(0)) << "moved during its delay";
    // Moved while the tween still waits, a quarter second into its half-second delay. The start is
    // then (0, 4, 0), and halfway from there to (10, 0, 0) lies (5, 2, 0).
    t.SetLocalPosition({0, 4, 0});
    w.Frames(15 + 30);
    EXPECT_TRUE(Near(t.LocalPosition(), {5, 2, 0}, 1e-4f)) << "halfway from where it stood at the start";
    // Brings the count to 89 frames: 30 of delay and 59 of the move.
    w.Frames(29);
    EXPECT_TRUE(h.IsActive()) << "the delay does not count towards the duration";
    w.Frame();
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(t.LocalPosition(), Vec3(10, 0, 0));
}

TEST(TweenStart, WhatIsLeftOfTheFrameAfterTheDelayCounts) {
    TestWorld w({.frameTime = 1.0f / 16, .withContent = false});
    Transform& t = w.Create("Target")->GetTransform();
    Tweens(w).MoveLocal(t, {1, 0, 0}, 1).SetDelay(0.1f).SetEase(Ease::Linear);
    w.Frames(2);  // 0.125 s: the delay and 0.025 s of the move
    // A tween that dropped the rest of the frame would still be at 0.
    EXPECT_NEAR(t.LocalPosition().x, 0.025f, 1e-6f);
}

TEST(TweenDefaultEase, IsOutQuadAndAppliesToTweensCreatedAfterAChange) {
    TestWorld w(kBare);
    TweenManager& m = Tweens(w);
    EXPECT_EQ(m.DefaultEase(), Ease::OutQuad);
    Transform& before = w.Create("Before")->GetTransform();
    Transform& after = w.Create("After")->GetTransform();
    m.MoveLocal(before, {1, 0, 0}, 1);
    engine::Tween::SetDefaultEase(Ease::InQuad);  // the front door reaches the same manager
    EXPECT_EQ(m.DefaultEase(), Ease::InQuad);
    m.MoveLocal(after, {1, 0, 0}, 1);
    w.Frames(30);
    // Neither tween has started when the default changes, so 0.75 for the first shows that the
    // ease is fixed at creation, not at the start.
    EXPECT_NEAR(before.LocalPosition().x, 0.75f, 1e-4f);
    EXPECT_NEAR(after.LocalPosition().x, 0.25f, 1e-4f);
}

// ---------------------------------------------------------------- loops of a single tween

constexpr TestWorldOptions kSixteenths{.frameTime = 1.0f / 16, .withContent = false};  // exact in binary

TEST(TweenLoops, FiniteLoopsRestartFromTheStartAndCompleteOnce) {
    TestWorld w(kSixteenths);
    Transform& t = w.Create("Target")->GetTransform();
    int completions = 0;
    TweenHandle h = Tweens(w).MoveLocal(t, {1, 0, 0}, 1).SetEase(Ease::Linear).SetLoops(3).OnComplete(
        [&] { ++completions; });
    struct Point {
        int frame;  // sixteenths of a second
        float x;
    };
    // Each loop begins back at the start value.
    for (Point p : {Point{8, 0.5f}, {16, 0}, {24, 0.5f}, {32, 0}, {40, 0.5f}, {47, 0.9375f}}) {
        // Turns the table's absolute frame into steps still to run; this works because the tween
        // was made before the world's first frame.
        w.Frames(p.frame - static_cast<int>(w->GetClock().frameCount));
        EXPECT_EQ(t.LocalPosition().x, p.x) << "frame " << p.frame;
        EXPECT_TRUE(h.IsActive()) << "frame " << p.frame;
    }
    // Frame 48 ends the third loop. Only here does x stay at 1; at frames 16 and 32 the same
    // moment already reads as the next loop's 0.
    w.Frame();
    EXPECT_EQ(t.LocalPosition().x, 1);
    EXPECT_FALSE(h.IsActive());
    w.Frames(40);
    EXPECT_EQ(completions, 1);
}

TEST(TweenLoops, EndlessLoopsRestartForeverWithoutCompleting) {
    TestWorld w(kSixteenths);
    Transform& t = w.Create("Target")->GetTransform();
    int completions = 0;
    // Half a second is 8 frames, so each loop runs from 1 towards 3 and passes 2 on its fourth
    // frame; -1 means no last loop.
    TweenHandle h = Tweens(w).Scale(t, 3, 0.5f).SetEase(Ease::Linear).SetLoops(-1).OnComplete(
        [&] { ++completions; });
    for (int loop = 1; loop <= 12; ++loop) {
        w.Frames(4);
        EXPECT_EQ(t.LocalScale(), Vec3(2)) << "middle of loop " << loop;
        w.Frames(4);
        EXPECT_EQ(t.LocalScale(), Vec3(1)) << "start of loop " << loop + 1;
    }
    EXPECT_TRUE(h.IsActive());
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace tween_tests
