// The engine's gamepad codes, free of any windowing library. Buttons are named by
// their place on the pad (South is the bottom face button whatever it is labelled),
// so a layout works on every brand of pad.
#pragma once

#include <cstdint>

namespace engine {

enum class GamepadButton : std::uint8_t {
    South, East, West, North,  // face buttons
    Back, Guide, Start,
    LeftStick, RightStick,  // the sticks pressed in
    LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight,
    Count
};

inline constexpr int kGamepadButtonCount = static_cast<int>(GamepadButton::Count);

// Sticks are -1..1 with x right and y up positive; triggers 0 (rest) .. 1.
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

inline constexpr int kGamepadAxisCount = static_cast<int>(GamepadAxis::Count);

enum class GamepadStick : std::uint8_t { Left, Right };

}  // namespace engine
