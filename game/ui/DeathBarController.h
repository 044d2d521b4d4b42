// The kill feed. For now it keeps the lines it is given, in order; drawing the entries
// comes with the interface work.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/weapons/WeaponName.h"

namespace UI::DeathBar {

class DeathBarController : public engine::Component {
public:
    COMPONENT_TYPE("UI.DeathBar.DeathBarController")

    struct Line {
        std::string killerName, deathName;
        WeaponName weap;
        bool killerPlayer, deathPlayer;
    };
    // `color` is not read.
    void ShowBar(const std::string& killerName, const std::string& deathName, WeaponName weap,
                 WeaponColor color, bool killerPlayer, bool deathPlayer);
    const std::vector<Line>& Lines() const { return _lines; }

private:
    std::vector<Line> _lines;
};

}  // namespace UI::DeathBar
