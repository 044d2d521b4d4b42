// Shakes: they move, stay within their strength on every axis, come back exactly to
// the start, follow vibrato, randomness and fade-out, and are decided by the world's
// seeded generator.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Transform.h"
#include "tests/engine/TweenTestSupport.h"

namespace tween_tests {
namespace {

using engine::Transform;
using engine::TweenHandle;
using engine::TweenManager;
using testing_support::TestWorld;
using testing_support::TestWorldOptions;

// The frame time stays at its default; the counts below rely on 60 frames making one second.
constexpr TestWorldOptions kBare{.withContent = false};

enum class Shaken { Position, Rotation, Scale };

// Each axis gets a different, nonzero value, so mixing up axes or returning to a default pose
// would show up.
const Vec3 kStartPosition{1, 2, 3};
const Vec3 kStartEuler{10, 20, 30};
const Vec3 kStartScale{1, 2, 3};

// Must run before the shake is created and stepped, because Offset measures position and scale
// against these same constants.
void Pose(Transform& t) {
    t.SetLocalPosition(kStartPosition);
    t.SetLocalEulerAngles(kStartEuler);
    t.SetLocalScale(kStartScale);
}

// The shaken value's offset from the start: a difference, or for rotation the rotation
// vector (degrees) of the turn away from the start about the object's own axes.
Vec3 Offset(const Transform& t, Shaken s, const Quat& startRotation) {
    // Only the rotation case uses `startRotation`; position and scale compare with the constants
    // set by Pose.
    switch (s) {
        case Shaken::Position: return t.LocalPosition() - kStartPosition;
        case Shaken::Rotation: return RotationVector(glm::inverse(startRotation) * t.LocalRotation());
        case Shaken::Scale: return t.LocalScale() - kStartScale;
    }
    return {};
}

TweenHandle MakeShake(TweenManager& m, Transform& t, Shaken s, float duration, const Vec3& strength,
                      int vibrato = 10, float randomness = 90, bool fadeOut = true) {
    switch (s) {
        case Shaken::Position: return m.ShakePosition(t, duration, strength, vibrato, randomness, fadeOut);
        case Shaken::Rotation: return m.ShakeRotation(t, duration, strength, vibrato, randomness, fadeOut);
        case Shaken::Scale: return m.ShakeScale(t, duration, strength, vibrato, randomness, fadeOut);
    }
    return {};
}

// Offsets after each of the next `frames` frames.
std::vector<Vec3> Record(TestWorld& w, Transform& t, Shaken s, int frames) {
    // The start rotation is read here, before the first step, so call this while the object is at
    // rest. Called in the middle of a rotation shake, it would measure from a displaced pose.
    // Entry i of the result belongs to frame i + 1.
    const Quat start = t.LocalRotation();
    std::vector<Vec3> out;
    for (int i = 0; i < frames; ++i) {
        w.Frame();
        out.push_back(Offset(t, s, start));
    }
    return out;
}

struct BoundCase {
    const char* name;
    Shaken shaken;
    Vec3 strength;
    // A per-axis check alone would let a strength of 30 reach a length of about 52 (30 times the
    // square root of 3), so scalar strength needs this second bound.
    bool scalar;  // the bound is on the offset's length too (scalar strength)
    bool fadeOut;
};

// The per-axis rows include a zero strength, which must keep that axis still while the others
// shake.
const BoundCase kBoundCases[] = {
    {"RotationScalar", Shaken::Rotation, Vec3(30), true, true},
    {"RotationPerAxis", Shaken::Rotation, {0, 45, 5}, false, true},
    {"RotationNoFade", Shaken::Rotation, Vec3(20), true, false},
    {"ScaleScalar", Shaken::Scale, Vec3(0.5f), true, true},
    {"ScalePerAxis", Shaken::Scale, {0.2f, 0, 1}, false, false},
    {"PositionScalar", Shaken::Position, Vec3(2), true, true},
};

class TweenShakeBounds : public ::testing::TestWithParam<BoundCase> {};

// The shake lasts 60 frames. The first 59 are recorded to check bounds and movement, and the last
// is stepped separately to check the finish.
TEST_P(TweenShakeBounds, StaysWithinStrengthMovesAndEndsExactlyAtTheStart) {
    const BoundCase& c = GetParam();
    TestWorld w(kBare);
    Transform& t = w.Create("Target")->GetTransform();
    Pose(t);
    const Quat startRotation = t.LocalRotation();
    TweenHandle h = MakeShake(Tweens(w), t, c.shaken, 1.0f, c.strength, 10, 90, c.fadeOut);

    const std::vector<Vec3> offsets = Record(w, t, c.shaken, 59);
    Vec3 largest(0);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const Vec3 o = offsets[i];
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(std::abs(o[k]), c.strength[k] + 1e-3f) << "frame " << i + 1 << " axis " << k << " " << Text(o);
            // Keeps the peak of each axis over the whole shake, because a single frame may catch
            // the swing near the start value.
            largest[k] = std::max(largest[k], std::abs(o[k]));
        }
        if (c.scalar) {
            EXPECT_LE(glm::length(o), c.strength.x + 1e-3f) << "frame " << i + 1;
        }
    }
    // It really shakes: along every axis with strength, by a fair part of it.
    for (int k = 0; k < 3; ++k) {
        // Without a lower limit, a shake that never moved would pass the bounds above. For a
        // strength of 45 degrees the peak must exceed 9.
        if (c.strength[k] > 0)
            EXPECT_GT(largest[k], 0.2f * c.strength[k]) << "axis " << k;
        else
            EXPECT_LT(largest[k], 1e-3f) << "axis " << k << " has no strength";
    }
    EXPECT_TRUE(h.IsActive());

    w.Frame();
    EXPECT_FALSE(h.IsActive());
    // Position and scale are compared exactly in every case, so a rotation shake also proves that
    // it left them alone. The rotation gets a small tolerance.
    EXPECT_EQ(t.LocalPosition(), kStartPosition);
    EXPECT_EQ(t.LocalScale(), kStartScale);
    EXPECT_TRUE(Near(t.LocalRotation(), startRotation, 1e-6f));
}

INSTANTIATE_TEST_SUITE_P(Each, TweenShakeBounds, ::testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Offsets of a rotation shake in a world seeded with `seed`.
std::vector<Vec3> ShakeFromSeed(std::uint64_t seed) {
    // A new world for each call makes the generator start from the seed, unaffected by earlier
    // shakes.
    TestWorld w({.seed = seed, .withContent = false});
    Transform& t = w.Create("Target")->GetTransform();
    Pose(t);
    Tweens(w).ShakeRotation(t, 0.5f, 25);
    return Record(w, t, Shaken::Rotation, 30);
}

// Equal seeds must agree exactly on every frame, while for different seeds one differing frame is
// enough: both shakes end at the start pose, so their last offsets agree anyway.
TEST(TweenShake, IsDecidedByTheWorldSeed) {
    const std::vector<Vec3> a = ShakeFromSeed(7);
    const std::vector<Vec3> b = ShakeFromSeed(7);
    const std::vector<Vec3> c = ShakeFromSeed(8);
    ASSERT_EQ(a.size(), b.size());
    bool differs = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i], b[i]) << "frame " << i + 1;
        differs = differs || glm::length(a[i] - c[i]) > 1e-3f;
    }
    EXPECT_TRUE(differs) << "another seed gave the same shake";
}

// With no randomness a shake swings back and forth along one line, once per shake.
TEST(TweenShake, VibratoSetsTheSwingsAndNoRandomnessKeepsThemOnOneLine) {
    for (int vibrato : {4, 10}) {
        SCOPED_TRACE(::testing::Message() << "vibrato " << vibrato);
        TestWorld w(kBare);
        Transform& t = w.Create("Target")->GetTransform();
        Pose(t);
        Tweens(w).ShakePosition(t, 1.0f, 1.0f, vibrato, 0, false);
        const std::vector<Vec3> offsets = Record(w, t, Shaken::Position, 60);
        // The first offset defines the line, so the shake must already have moved after one frame.
        // As the line has unit length, the cross product below measures the distance from it.
        const Vec3 line = glm::normalize(offsets[0]);
        int reversals = 0;
        float lastSide = 0;
        for (const Vec3& o : offsets) {
            EXPECT_LT(glm::length(glm::cross(o, line)), 1e-4f) << "off the line: " << Text(o);
            const float side = glm::dot(o, line);
            // An offset close to zero lies on neither side, as at the final return to the start.
            // Skipping it keeps `lastSide` at the last clear side, so passing through the middle
            // counts as one reversal.
            if (std::abs(side) < 1e-4f) continue;
            if (lastSide != 0 && (side > 0) != (lastSide > 0)) ++reversals;
            lastSide = side;
        }
        // Swings alternate sides, so four of them have three changes between them.
        EXPECT_EQ(reversals, vibrato - 1);
    }
}

// With strength 1 no offset is longer than 1, so a distance above 0.3 from the line means some
// swing points more than about 17 degrees away from it.
TEST(TweenShake, RandomnessTurnsTheSwingsOffTheLine) {
    TestWorld w(kBare);
    Transform& t = w.Create("Target")->GetTransform();
    Pose(t);
    Tweens(w).ShakePosition(t, 1.0f, 1.0f, 10, 90, false);
    const std::vector<Vec3> offsets = Record(w, t, Shaken::Position, 59);
    const Vec3 line = glm::normalize(offsets[0]);
    float widest = 0;
    for (const Vec3& o : offsets) widest = std::max(widest, glm::length(glm::cross(o, line)));
    EXPECT_GT(widest, 0.3f);
}

TEST(TweenShake, FadeOutShrinksTheLastSwings) {
    for (bool fadeOut : {true, false}) {
        SCOPED_TRACE(fadeOut ? "fading" : "not fading");
        TestWorld w(kBare);
        Transform& t = w.Create("Target")->GetTransform();
        Pose(t);
        Tweens(w).ShakeScale(t, 1.0f, 1.0f, 10, 90, fadeOut);
        const std::vector<Vec3> offsets = Record(w, t, Shaken::Scale, 59);
        // The peaks are compared rather than single frames, since even a full swing passes through
        // zero. Indices 0 to 11 are frames 1 to 12; 48 to 58 are frames 49 to 59, leaving out the
        // final return.
        float early = 0, late = 0;  // largest in the first and the last fifth
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const float size = glm::length(offsets[i]);
            if (i < 12) early = std::max(early, size);
            if (i >= 48) late = std::max(late, size);
        }
        EXPECT_GT(early, 0.6f);
        if (fadeOut)
            EXPECT_LT(late, 0.5f);
        else
            EXPECT_GT(late, 0.6f);
    }
}

// The second loop must replay the same random directions instead of drawing new ones. Each loop is
// 30 frames, so the two recordings line up index by index.
TEST(TweenShake, LoopsRepeatTheShakeFromTheStart) {
    TestWorld w(kBare);
    Transform& t = w.Create("Target")->GetTransform();
    Pose(t);
    TweenHandle h = Tweens(w).ShakeScale(t, 0.5f, 0.5f).SetLoops(2);
    const std::vector<Vec3> first = Record(w, t, Shaken::Scale, 30);
    EXPECT_TRUE(Near(first.back(), Vec3(0), 1e-5f)) << "between loops it is back at the start";
    const std::vector<Vec3> second = Record(w, t, Shaken::Scale, 30);
    // The last index is left out because it is the boundary itself: the first loop's is checked
    // above, and the second's is the exact finish checked below.
    for (std::size_t i = 0; i + 1 < first.size(); ++i)
        EXPECT_TRUE(Near(second[i], first[i], 1e-4f)) << "frame " << i + 1 << " of the second loop";
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(t.LocalScale(), kStartScale);
}

}  // namespace
}  // namespace tween_tests
