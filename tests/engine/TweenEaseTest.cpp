// Easing curves: fixed values at chosen points, exact ends, clamping, and the shape
// that tells the in, out and in-out forms apart.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Ease.h"

namespace {

using engine::Ease;
using engine::EaseValue;

// The tests that loop over all curves read this list, so a new Ease value is covered by them only
// once it is added here.
constexpr Ease kAll[] = {
    Ease::Linear,    Ease::InSine,    Ease::OutSine,    Ease::InOutSine,  Ease::InQuad,   Ease::OutQuad,
    Ease::InOutQuad, Ease::InCubic,   Ease::OutCubic,   Ease::InOutCubic, Ease::InQuart, Ease::OutQuart,
    Ease::InOutQuart, Ease::InBack,   Ease::OutBack,    Ease::InOutBack,
};

// One sample of a curve. For OutQuad at 0.25 the expected value is 1 - 0.75 * 0.75 = 0.4375.
struct EasePoint {
    Ease ease;
    float t;
    float expected;
};

// Worked by hand from each curve's formula.
constexpr EasePoint kPoints[] = {
    {Ease::Linear, 0.3f, 0.3f},
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::OutQuad, 0.25f, 0.4375f},
    {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InOutQuad, 0.5f, 0.5f},
    {Ease::InOutQuad, 0.75f, 0.875f},
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InOutCubic, 0.75f, 0.9375f},
    {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InSine, 0.5f, 0.29289322f},      // 1 - cos(pi/4)
    {Ease::OutSine, 0.5f, 0.70710678f},     // sin(pi/4)
    {Ease::InOutSine, 0.25f, 0.14644661f},  // (1 - cos(pi/4)) / 2
    {Ease::InOutSine, 0.5f, 0.5f},
    {Ease::InBack, 0.5f, -0.08769750f},     // 2.70158/8 - 1.70158/4
    {Ease::OutBack, 0.5f, 1.08769750f},
    {Ease::OutBack, 0.8f, 1.04645056f},     // still above 1 on the way back
};

TEST(TweenEase, KnownPoints) {
    for (const EasePoint& p : kPoints) {
        SCOPED_TRACE(::testing::Message() << engine::EaseName(p.ease) << " at " << p.t);
        EXPECT_NEAR(EaseValue(p.ease, p.t), p.expected, 2e-5f);
    }
}

// The ends are compared exactly: a tween must land on its target, so a formula that only comes
// close to 1 through rounding fails here.
TEST(TweenEase, EveryCurveStartsAtZeroEndsAtOneAndClamps) {
    for (Ease e : kAll) {
        SCOPED_TRACE(engine::EaseName(e));
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.5f), 1.0f);
        // Every ordered comparison with NaN is false, so a clamp written only as range checks
        // could let it through; it has to come out as the start value.
        EXPECT_EQ(EaseValue(e, std::nanf("")), 0.0f);
    }
}

// Out curves are in curves mirrored through the centre; in-out curves are symmetric.
TEST(TweenEase, MirrorPairs) {
    // The in-out curve needs no partner, as it is its own mirror image.
    struct Pair {
        Ease in, out, inOut;
    };
    // Linear is left out because it has no in and out forms to tell apart.
    constexpr Pair kPairs[] = {
        {Ease::InSine, Ease::OutSine, Ease::InOutSine},   {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
        {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic}, {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
        {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    };
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(engine::EaseName(p.in));
        // Ten samples from about 0.05 to 0.95, clear of the ends that are tested exactly
        // elsewhere.
        for (float t = 0.05f; t < 1; t += 0.1f) {
            // With the quadratic pair at 0.25, the out curve gives 0.4375 and the in curve at 0.75
            // gives 0.5625, which add up to 1.
            EXPECT_NEAR(EaseValue(p.out, t), 1 - EaseValue(p.in, 1 - t), 1e-5f) << "t " << t;
            EXPECT_NEAR(EaseValue(p.inOut, t), 1 - EaseValue(p.inOut, 1 - t), 1e-5f) << "t " << t;
        }
        // The mirror checks would also pass with the in and out curves swapped; comparing with the
        // straight line at 0.3 catches that. InQuad gives 0.09 there and OutQuad 0.51.
        EXPECT_LT(EaseValue(p.in, 0.3f), 0.3f) << "an in curve starts slow";
        EXPECT_GT(EaseValue(p.out, 0.3f), 0.3f) << "an out curve starts fast";
        EXPECT_LT(EaseValue(p.inOut, 0.3f), 0.3f) << "an in-out curve starts slow";
    }
}

TEST(TweenEase, NonBackCurvesRiseSteadilyWithinRange) {
    for (Ease e : kAll) {
        // The back curves leave the range on purpose: InBack is about -0.088 at one half and
        // OutBack about 1.088.
        if (e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack) continue;
        SCOPED_TRACE(engine::EaseName(e));
        float last = 0;
        for (int i = 1; i <= 100; ++i) {
            const float v = EaseValue(e, static_cast<float>(i) / 100);
            // Equal neighbours are allowed but the smallest step down is not, so there is no
            // tolerance for rounding.
            EXPECT_GE(v, last);
            EXPECT_LE(v, 1.0f);
            last = v;
        }
    }
}

}  // namespace
