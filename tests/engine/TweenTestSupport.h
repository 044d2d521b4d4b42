// Shared pieces of the tween tests: the test world's manager and tolerant comparisons
// of engine maths types with readable failure messages.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"
#include "tests/support/TestWorld.h"

namespace tween_tests {

using engine::Color;
using engine::Quat;
using engine::Vec3;
using engine::Vec4;

inline engine::TweenManager& Tweens(testing_support::TestWorld& w) {
    engine::TweenManager* m = w->GetService<engine::TweenManager>();
    EXPECT_NE(m, nullptr) << "the test world has no TweenManager";
    return *m;
}

inline std::string Text(const Vec3& v) {
    std::ostringstream o;
    o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return o.str();
}
inline std::string Text(const Vec4& v) {
    std::ostringstream o;
    o << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
    return o.str();
}
inline std::string Text(const Quat& q) { return "quat" + Text(Vec4(q.x, q.y, q.z, q.w)); }

inline ::testing::AssertionResult Near(const Vec4& actual, const Vec4& expected, float tolerance) {
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << Text(actual) << " is not within " << tolerance << " of " << Text(expected);
    return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    return Near(Vec4(actual, 0), Vec4(expected, 0), tolerance);
}
// Same rotation (q and -q are one rotation), within `tolerance` radians.
inline ::testing::AssertionResult Near(const Quat& actual, const Quat& expected, float tolerance) {
    // The angle of the rotation between them, from its vector part: precise when small.
    const Quat between = glm::inverse(glm::normalize(expected)) * glm::normalize(actual);
    const float s = std::min(1.0f, glm::length(Vec3(between.x, between.y, between.z)));
    const float angle = 2 * std::asin(s);
    if (angle <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(actual) << " is " << angle << " rad from "
                                         << Text(expected) << " (tolerance " << tolerance << ")";
}

// Rotation vector (axis times angle, degrees) of q, the angle taken in 0..180.
inline Vec3 RotationVector(const Quat& q) {
    Quat n = glm::normalize(q);
    if (n.w < 0) n = -n;
    const float s = std::sqrt(std::max(0.0f, 1 - n.w * n.w));
    if (s < 1e-7f) return Vec3(0);
    const float angle = 2 * std::acos(std::min(1.0f, n.w)) * 180.0f / 3.14159265358979f;
    return Vec3(n.x, n.y, n.z) / s * angle;
}

}  // namespace tween_tests
