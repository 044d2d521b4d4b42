/*
 * Converts between the degrees callers use and glm's radians and quaternions, with fallbacks for
 * input too short to normalise.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in a float, so this brings
    // it back to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Quat QuatFromEuler(const Vec3& d) {
    const Quat qx = glm::angleAxis(d.x * kDeg, kRight);
    const Quat qy = glm::angleAxis(d.y * kDeg, kUp);
    const Quat qz = glm::angleAxis(d.z * kDeg, kForward);
    return glm::normalize(qy * qx * qz);
}

Vec3 EulerFromQuat(const Quat& q) {
    // Matrix of R = Ry * Rx * Rz; m[col][row] in glm.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float r12 = m[2][1];  // row 1, col 2 = -sin(x)
    float x, y, z;
    // Rounding can leave the entry just past 1, where asin gives NaN.
    const float sx = glm::clamp(-r12, -1.0f, 1.0f);
    x = std::asin(sx);
    if (std::abs(sx) < 0.9999f) {
        // Column 2 is (sin y cos x, -sin x, cos y cos x), so atan2 cancels cos x. That works only
        // while cos x is clear of zero, hence the branch.
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold roll into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x / kDeg), Wrap360(y / kDeg), Wrap360(z / kDeg)};
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    const float len = glm::length(axis);
    if (len < 1e-8f) return IdentityQuat();
    return glm::angleAxis(degrees * kDeg, axis / len);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-8f) return IdentityQuat();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight along the up axis: pick any perpendicular right axis.
        r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
        // Leaves the part of the chosen axis that is perpendicular to f: for f = +Y, kRight x f is
        // +Z and f x +Z is +X.
        r = glm::cross(f, r);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Vec3& a, const Vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-8f || lb < 1e-8f) return 0;
    // Keeps rounding from pushing parallel vectors outside acos's domain.
    const float c = glm::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) / kDeg;
}

Vec3 NormalizedOrZero(const Vec3& v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0);
}

}  // namespace engine
