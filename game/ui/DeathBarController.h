// The kill feed. For now it keeps the lines it is given, in order; drawing the entries
// comes with the interface work.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/weapons/SpriteWeaponDict.h"
#include "game/weapons/WeaponName.h"

namespace UI::DeathBar {

class DeathBarController : public engine::Component {
public:
    COMPONENT_TYPE("UI.DeathBar.DeathBarController")
    void Read(engine::FieldReader& r) override;

    std::vector<SpriteWeaponDict> _sprites;  // weapon pictures by kind ("Sprites")
    std::string _default;                    // when no row has the kind ("Default")

    struct Line {
        std::string killerName, deathName;
        WeaponName weap;
        bool killerPlayer, deathPlayer;
        std::string picture;  // the weapon's picture
    };
    // The picture of the first row of this kind, whatever its colour; else the default.
    const std::string& GetSprite(WeaponName weap) const { return FindSpriteByKind(_sprites, weap, _default); }
    // `color` is not read.
    void ShowBar(const std::string& killerName, const std::string& deathName, WeaponName weap,
                 WeaponColor color, bool killerPlayer, bool deathPlayer);
    const std::vector<Line>& Lines() const { return _lines; }

private:
    std::vector<Line> _lines;
};

}  // namespace UI::DeathBar
