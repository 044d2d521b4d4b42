// The engine's own key codes: dense, so key state is a flat table, and free of any
// windowing library. Keys are named by their place on a US keyboard: the platform
// maps physical keys, so W, A, S, D stay where they are on any layout.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

enum class Key : std::uint8_t {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Up, Down, Left, Right,
    Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    Minus, Equals, LeftBracket, RightBracket, Semicolon, Apostrophe, Comma, Period, Slash,
    Backslash, Grave,
    Count
};

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

enum class MouseButton : std::uint8_t { Left, Right, Middle, X1, X2, Count };

inline constexpr int kMouseButtonCount = static_cast<int>(MouseButton::Count);

// "A", "F3", "Space"...; "Unknown" for values out of range.
std::string_view KeyName(Key key);
// Inverse of KeyName (exact spelling); false for an unknown name.
bool ParseEnum(std::string_view name, Key& out);

}  // namespace engine
