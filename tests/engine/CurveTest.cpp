// Designer curves: linear, constant and smooth segments, held ends, key sorting.
#include <gtest/gtest.h>

#include "engine/core/Curve.h"

namespace engine_tests {
namespace {

using engine::Curve;
using Mode = Curve::Mode;

struct Sample {
    float t;
    float expected;
};

struct CurveCase {
    const char* name;
    std::vector<Curve::Key> keys;
    std::vector<Sample> samples;
};

class Curves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(Curves, Evaluate) {
    const CurveCase& c = GetParam();
    const Curve curve(c.keys);
    for (const Sample& s : c.samples) EXPECT_NEAR(curve.Evaluate(s.t), s.expected, 1e-5f) << "t = " << s.t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Curves,
    ::testing::Values(
        CurveCase{"Empty", {}, {{-1, 0}, {0, 0}, {5, 0}}},
        CurveCase{"OneKeyHoldsEverywhere", {{2, 7}}, {{-100, 7}, {2, 7}, {100, 7}}},
        CurveCase{"LinearAndClampedOutside",
                  {{0, 0}, {2, 10}, {3, 4}},
                  {{-5, 0}, {0, 0}, {0.5f, 2.5f}, {2, 10}, {2.5f, 7}, {3, 4}, {99, 4}}},
        // The segment takes the mode of the key it starts at.
        CurveCase{"ConstantHoldsUntilTheNextKey",
                  {{0, 1, 0, 0, Mode::Constant}, {1, 5, 0, 0, Mode::Linear}, {2, 9}},
                  {{0, 1}, {0.999f, 1}, {1, 5}, {1.5f, 7}, {2, 9}}},
        // Flat tangents: the smoothstep shape, 3u^2 - 2u^3.
        CurveCase{"SmoothWithFlatTangents",
                  {{0, 0, 0, 0, Mode::Smooth}, {4, 8, 0, 0, Mode::Smooth}},
                  {{1, 8 * 0.15625f}, {2, 4}, {3, 8 * 0.84375f}, {4, 8}}},
        // Tangents matching the straight line reproduce it.
        CurveCase{"SmoothWithLineTangentsIsTheLine",
                  {{0, 1, 2, 2, Mode::Smooth}, {2, 5, 2, 2, Mode::Smooth}},
                  {{0.5f, 2}, {1, 3}, {1.5f, 4}}},
        // Slopes are per unit of time: a wider segment bends more for the same slope.
        CurveCase{"SmoothTangentsScaleWithTheSegment",
                  {{0, 0, 0, 1, Mode::Smooth}, {2, 0, 0, 0, Mode::Smooth}},
                  {{1, 0.25f}, {0.5f, 2 * 0.140625f}}},
        CurveCase{"UnsortedKeysAreSorted", {{3, 30}, {1, 10}, {2, 20}},
                  {{1.5f, 15}, {2.5f, 25}, {0, 10}, {4, 30}}},
        // Two keys at one time: a step, the later key's value from there on.
        CurveCase{"StepAtEqualTimes", {{0, 0}, {1, 1}, {1, 5}, {2, 5}},
                  {{0.5f, 0.5f}, {1, 5}, {1.5f, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Curve, ConstantCurveAndKeysKeptSorted) {
    const Curve c = Curve::Constant(3.5f);
    EXPECT_EQ(c.Evaluate(-10), 3.5f);
    EXPECT_EQ(c.Evaluate(10), 3.5f);
    EXPECT_FALSE(c.Empty());
    EXPECT_TRUE(Curve().Empty());

    const Curve sorted({{2, 0}, {0, 1}, {1, 2}});
    ASSERT_EQ(sorted.Keys().size(), 3u);
    EXPECT_EQ(sorted.Keys()[0].time, 0);
    EXPECT_EQ(sorted.Keys()[2].time, 2);
}

}  // namespace
}  // namespace engine_tests
