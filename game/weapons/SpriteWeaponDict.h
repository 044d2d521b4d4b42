// A row of a weapon picture table: a kind and a colour with their picture. The HUD
// matches kind and colour, the kill feed only the kind; the first matching row wins.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "game/weapons/WeaponName.h"

struct SpriteWeaponDict {
    WeaponName Weap = WeaponName::NFP90;
    WeaponColor Color = WeaponColor::None;
    std::string Spr;  // picture asset name

    void Read(engine::FieldReader& r);
};

// The picture of the first row with this kind and colour, else `fallback`.
const std::string& FindSprite(const std::vector<SpriteWeaponDict>& rows, WeaponName weap,
                              WeaponColor color, const std::string& fallback);
// The picture of the first row with this kind, whatever its colour, else `fallback`.
const std::string& FindSpriteByKind(const std::vector<SpriteWeaponDict>& rows, WeaponName weap,
                                    const std::string& fallback);
