// The kinds of gun and their rarity colours, as content and code name them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class WeaponName : std::int32_t {
    NFP90 = 0,  // also what a kind nobody set reads as
    Griek552 = 1,
    Mafas = 2,
    AK74 = 3,
    G34C = 4,
    Krieg750 = 5,
    MAC15 = 6,
    RedZone = 7,
    Glock = 8,  // the default pistol
    MissileLauncher = 9,
    ImpulseGun = 10,
    RPG = 11,
    RPGNew = 12,
    LaserGenerator = 13,
    LaserPistol = 14,
    Thompson = 15,
    MachineGun = 16,
};

enum class WeaponColor : std::int32_t { None = 0, Blue = 1, Cyan = 2, Green = 3, Pink = 4, Yellow = 5 };

bool ParseEnum(std::string_view name, WeaponName& out);
bool ParseEnum(std::string_view name, WeaponColor& out);
std::vector<std::string_view> EnumNames(WeaponName);
std::vector<std::string_view> EnumNames(WeaponColor);
const char* ToString(WeaponName w);
const char* ToString(WeaponColor c);
