/*
 * Converts weapon kinds and colours between enum values and the names used in content. Both
 * directions go through two tables indexed by enum value, so parsing is a linear search and
 * printing a bounds-checked lookup.
 */
#include "game/weapons/WeaponName.h"

#include <array>
#include <utility>

namespace {
// Entry i must name enum value i: AK74 is 3 in both. A kind added to the enum needs its name at
// the same position.
constexpr std::array<const char*, 17> kNames = {
    "NFP90", "Griek552", "Mafas",  "AK74",   "G34C",           "Krieg750",       "MAC15",
    "RedZone", "Glock",  "MissileLauncher", "ImpulseGun", "RPG", "RPGNew", "LaserGenerator",
    "LaserPistol", "Thompson", "MachineGun"};
constexpr std::array<const char*, 6> kColors = {"None", "Blue", "Cyan", "Green", "Pink", "Yellow"};
}  // namespace

// The match is exact, case included. On failure `out` is left untouched, so a caller can preset a
// default.
bool ParseEnum(std::string_view name, WeaponName& out) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) {
            out = static_cast<WeaponName>(i);
            return true;
        }
    return false;
}

bool ParseEnum(std::string_view name, WeaponColor& out) {
    for (std::size_t i = 0; i < kColors.size(); ++i)
        if (name == kColors[i]) {
            out = static_cast<WeaponColor>(i);
            return true;
        }
    return false;
}

std::vector<std::string_view> EnumNames(WeaponName) { return {kNames.begin(), kNames.end()}; }
std::vector<std::string_view> EnumNames(WeaponColor) { return {kColors.begin(), kColors.end()}; }

const char* ToString(WeaponName w) {
    const auto i = static_cast<std::size_t>(w);
    return i < kNames.size() ? kNames[i] : "?";
}

const char* ToString(WeaponColor c) {
    const auto i = static_cast<std::size_t>(c);
    return i < kColors.size() ? kColors[i] : "?";
}
