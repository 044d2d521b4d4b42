/*
 * Turns key codes into their spelled names and back through one table indexed by the enum's value,
 * so the two directions cannot disagree. KeyName indexes the table, while ParseEnum searches it
 * from the front.
 */
#include "engine/input/Key.h"

#include <array>

namespace engine {

namespace {
// Position is the code: Key::A is 1 and reads "A", Key::Digit0 is 27 and reads "0".
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "Unknown",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Up", "Down", "Left", "Right",
    "Space", "Return", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End",
    "PageUp", "PageDown",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Semicolon", "Apostrophe", "Comma",
    "Period", "Slash", "Backslash", "Grave",
};
// A missing or extra name shifts every later one: keep the table and the enum in step.
static_assert(kNames[kKeyCount - 1] == "Grave");
}  // namespace

std::string_view KeyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < kNames.size() ? kNames[i] : kNames[0];
}

bool ParseEnum(std::string_view name, Key& out) {
    // Starts at 1 so the text "Unknown" is refused like a misspelling; `out` stays untouched on
    // failure.
    for (std::size_t i = 1; i < kNames.size(); ++i)
        if (kNames[i] == name) {
            out = static_cast<Key>(i);
            return true;
        }
    return false;
}

}  // namespace engine
