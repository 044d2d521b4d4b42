// The path a shake follows: offsets from the value at the start, one waypoint per
// shake, reached at even intervals and ending back at zero.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Random;
}

namespace engine::tween_detail {

struct ShakeSettings {
    Vec3 strength{1};        // largest offset per axis (units of the shaken value)
    int vibrato = 10;        // shakes per second of duration
    float randomness = 90;   // degrees 0..180 a shake may turn away from straight back
    bool fadeOut = true;     // strength falls to nothing over the duration
};

// Fills `out` with waypoints (first and last are zero). Draws from `random` only here,
// so a shake is decided entirely when it is created.
void BuildShakePath(Random& random, float duration, const ShakeSettings& settings,
                    std::vector<Vec3>& out);

// Offset at `fraction` (0..1) of the path: straight lines between waypoints.
[[nodiscard]] Vec3 SampleShakePath(const std::vector<Vec3>& path, float fraction);

// Rotation for an offset read as a rotation vector in degrees (axis times angle), so
// the angle turned never exceeds the offset's length.
[[nodiscard]] Quat RotationFromOffset(const Vec3& degrees);

}  // namespace engine::tween_detail
