// Easing curves: how a tween's progress (0..1 of its time) maps to progress along its
// value. Every curve starts at exactly 0 and ends at exactly 1; the Back curves
// overshoot in between.
#pragma once

#include <cstdint>

namespace engine {

enum class Ease : std::uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InBack, OutBack, InOutBack,
};

// Eased progress for `t`, clamped to 0..1 first.
[[nodiscard]] float EaseValue(Ease ease, float t) noexcept;

// Name for logs and tests ("OutQuad").
[[nodiscard]] const char* EaseName(Ease ease) noexcept;

}  // namespace engine
