/*
 * Finds a weapon's sprite by scanning a list of rows in order; the first match wins.
 */
#include "game/weapons/SpriteWeaponDict.h"

void SpriteWeaponDict::Read(engine::FieldReader& r) {
    r.Field("Weap", Weap);
    r.Field("Color", Color);
    r.Field("Spr", Spr);
}

// Returns a reference into `rows` or to `fallback`, so both must outlive its use; a temporary
// fallback would dangle.
const std::string& FindSprite(const std::vector<SpriteWeaponDict>& rows, WeaponName weap,
                              WeaponColor color, const std::string& fallback) {
    for (const SpriteWeaponDict& row : rows)
        if (row.Weap == weap && row.Color == color) return row.Spr;
    return fallback;
}

// Ignores colour, so row order decides between several of one kind.
const std::string& FindSpriteByKind(const std::vector<SpriteWeaponDict>& rows, WeaponName weap,
                                    const std::string& fallback) {
    for (const SpriteWeaponDict& row : rows)
        if (row.Weap == weap) return row.Spr;
    return fallback;
}
