// Vector and rotation types of the engine, and the few conversions game code needs.
// Conventions: metres, degrees at the API, Y up, Z forward, X right.
#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat IdentityQuat() { return Quat(1, 0, 0, 0); }

// Euler angles in degrees, applied Z, then X, then Y (roll, pitch, yaw), so that
// (0, yaw, 0) is a turn about the world up axis.
Quat QuatFromEuler(const Vec3& degrees);
// Inverse of QuatFromEuler; each angle in [0, 360).
Vec3 EulerFromQuat(const Quat& q);
// Rotation of `degrees` about `axis` (need not be normalised; a zero axis gives identity).
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation whose forward axis points along `forward` with its up axis as close to `up`
// as possible. A zero forward gives identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
// Unsigned angle between two vectors in degrees, 0..180; 0 when either is zero.
float Angle(const Vec3& a, const Vec3& b);
// Unit vector, or zero when the vector is too short to normalise.
Vec3 NormalizedOrZero(const Vec3& v);

}  // namespace engine
