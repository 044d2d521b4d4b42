/*
 * Turns a shake into a list of offsets once, then reads it back by fraction, so sampling draws no
 * random numbers. Playback adds the sampled offset to the start value, or for rotations first
 * converts it to a quaternion.
 */
#include "engine/tween/internal/ShakePath.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"

namespace engine::tween_detail {

namespace {
Vec3 RandomDirection(Random& random) {
    // Uniform on the sphere: uniform height and uniform angle around it.
    const float z = random.Range(-1.0f, 1.0f);
    const float a = random.Range(0.0f, 6.28318530718f);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}
}  // namespace

void BuildShakePath(Random& random, float duration, const ShakeSettings& s, std::vector<Vec3>& out) {
    // At least one shake, even for zero duration. Half a second at vibrato 10 gives 5 shakes, so 7
    // waypoints with the zero ends.
    const int shakes = std::max(1, static_cast<int>(std::lround(std::max(0.0f, duration) *
                                                                static_cast<float>(std::max(1, s.vibrato)))));
    const float randomness = std::clamp(s.randomness, 0.0f, 180.0f);
    out.clear();
    out.reserve(static_cast<std::size_t>(shakes) + 2);
    out.push_back(Vec3(0));
    Vec3 dir = RandomDirection(random);
    for (int i = 0; i < shakes; ++i) {
        if (i > 0) {
            // Each shake heads back the way the last came, turned by up to `randomness`
            // about an axis across that line.
            const Vec3 back = -dir;
            Vec3 axis = glm::cross(back, RandomDirection(random));
            // Nearly parallel vectors leave no usable axis, so a fixed one well away from `back`
            // stands in.
            if (glm::length(axis) < 1e-4f) axis = glm::cross(back, std::abs(back.x) < 0.9f ? kRight : kUp);
            dir = glm::normalize(AngleAxis(random.Range(-randomness, randomness), axis) * back);
        }
        // For 5 shakes: 1, 0.8, 0.6, 0.4, 0.2.
        const float fade = s.fadeOut ? static_cast<float>(shakes - i) / static_cast<float>(shakes) : 1.0f;
        out.push_back(dir * s.strength * fade);
    }
    out.push_back(Vec3(0));
}

Vec3 SampleShakePath(const std::vector<Vec3>& path, float fraction) {
    // The negated test also sends NaN to zero.
    if (path.size() < 2 || !(fraction > 0) || fraction >= 1) return Vec3(0);
    const float x = fraction * static_cast<float>(path.size() - 1);
    // Capped so that `i + 1` stays a valid index if rounding lifts x to the last waypoint.
    const auto i = std::min(static_cast<std::size_t>(x), path.size() - 2);
    const float f = x - static_cast<float>(i);
    return path[i] + (path[i + 1] - path[i]) * f;
}

Quat RotationFromOffset(const Vec3& degrees) {
    const float angle = glm::length(degrees);
    return angle < 1e-6f ? IdentityQuat() : AngleAxis(angle, degrees);
}

}  // namespace engine::tween_detail
