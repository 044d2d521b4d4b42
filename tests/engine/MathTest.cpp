// Rotation helpers: the Euler convention (yaw about up, pitch about right, roll about
// forward), Euler angles back from rotations, look rotations and angles.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Math.h"

namespace engine_tests {
namespace {

using engine::Quat;
using engine::Vec3;

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_LT(glm::distance(a, b), eps) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                        << b.x << ", " << b.y << ", " << b.z << ")";
}
bool SameRotation(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

struct AxisCase {
    Vec3 euler;
    Vec3 axis;      // a local axis...
    Vec3 expected;  // ...and where the rotation takes it
};

TEST(Euler, AnglesTurnTheAxesTheDocumentedWay) {
    const AxisCase cases[] = {
        {{0, 90, 0}, engine::kForward, engine::kRight},   // yaw right
        {{0, -90, 0}, engine::kForward, -engine::kRight},
        {{-90, 0, 0}, engine::kForward, engine::kUp},     // pitch up is negative
        {{30, 0, 0}, engine::kForward, {0, -0.5f, std::sqrt(3.0f) / 2}},
        {{0, 0, 90}, engine::kRight, engine::kUp},        // roll
        // Roll, then pitch, then yaw: the yaw acts last, about the world up axis.
        {{0, 90, 90}, engine::kRight, engine::kUp},
        {{-90, 90, 0}, engine::kForward, engine::kUp},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
        ExpectNear(engine::QuatFromEuler(c.euler) * c.axis, c.expected);
    }
}

TEST(Euler, AnglesComeBackFromTheirRotation) {
    // Pitch within (-90, 90): the angles themselves come back, wrapped to [0, 360).
    const Vec3 exact[] = {{0, 0, 0},     {30, 0, 0},   {0, 40, 0},   {0, 0, 50},
                          {30, 40, 50},  {-30, 10, 0}, {10, 200, 30}, {-80, -170, 359},
                          {45, 315, 90}, {89, 1, 2}};
    auto wrap = [](float a) { return std::fmod(std::fmod(a, 360.0f) + 360.0f, 360.0f); };
    for (const Vec3& e : exact) {
        SCOPED_TRACE(::testing::Message() << e.x << ", " << e.y << ", " << e.z);
        const Vec3 back = engine::EulerFromQuat(engine::QuatFromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
            // Compare on the circle: 359.99 and 0 are neighbours.
            const float d = std::abs(back[i] - wrap(e[i]));
            EXPECT_LT(std::min(d, 360 - d), 0.01f) << "axis " << i << " gave " << back[i];
        }
    }
    // Any orientation, gimbal lock included: the angles rebuild the same rotation.
    const Vec3 any[] = {{90, 30, 0}, {-90, 30, 40}, {120, 10, 10}, {180, 0, 0}, {270, 45, 45}};
    for (const Vec3& e : any) {
        SCOPED_TRACE(::testing::Message() << e.x << ", " << e.y << ", " << e.z);
        const Quat q = engine::QuatFromEuler(e);
        EXPECT_TRUE(SameRotation(engine::QuatFromEuler(engine::EulerFromQuat(q)), q));
    }
}

TEST(LookRotation, ForwardGoesWhereAskedWithUpKeptUpright) {
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -3}, {1, 2, 3}, {-4, -1, 0.5f}, {0, 5, 0}, {0, -2, 0}};
    for (const Vec3& d : dirs) {
        SCOPED_TRACE(::testing::Message() << d.x << ", " << d.y << ", " << d.z);
        const Quat q = engine::LookRotation(d);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        ExpectNear(q * engine::kForward, glm::normalize(d));
        const Vec3 right = q * engine::kRight;
        EXPECT_NEAR(glm::dot(right, engine::kUp), 0.0f, 1e-5f) << "no roll";
        if (d.y == 0) {
            EXPECT_GT((q * engine::kUp).y, 0.99f);
        }
    }
    EXPECT_TRUE(SameRotation(engine::LookRotation(Vec3(0)), engine::IdentityQuat()));
    EXPECT_TRUE(SameRotation(engine::LookRotation({0, 0, 1}), engine::IdentityQuat()));
}

TEST(Angles, BetweenVectorsAndAboutAxes) {
    struct Case {
        Vec3 a, b;
        float degrees;
    };
    const Case cases[] = {{{1, 0, 0}, {0, 3, 0}, 90},  {{1, 1, 0}, {2, 2, 0}, 0},
                          {{1, 0, 0}, {-1, 0, 0}, 180}, {{1, 0, 0}, {1, 1, 0}, 45},
                          {{0, 0, 0}, {1, 0, 0}, 0},    {{1e-9f, 0, 0}, {0, 1, 0}, 0}};
    for (const Case& c : cases) EXPECT_NEAR(engine::Angle(c.a, c.b), c.degrees, 1e-3f);

    // The axis need not be unit length.
    ExpectNear(engine::AngleAxis(90, {0, 5, 0}) * engine::kForward, engine::kRight);
    EXPECT_TRUE(SameRotation(engine::AngleAxis(90, Vec3(0)), engine::IdentityQuat()));

    ExpectNear(engine::NormalizedOrZero({0, 3, 4}), {0, 0.6f, 0.8f});
    EXPECT_EQ(engine::NormalizedOrZero(Vec3(1e-7f)), Vec3(0));
}

}  // namespace
}  // namespace engine_tests
