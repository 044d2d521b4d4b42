#include "game/ui/DeathBarController.h"

namespace UI::DeathBar {

void DeathBarController::ShowBar(const std::string& killerName, const std::string& deathName,
                                 WeaponName weap, WeaponColor /*color*/, bool killerPlayer,
                                 bool deathPlayer) {
    _lines.push_back({killerName, deathName, weap, killerPlayer, deathPlayer});
}

}  // namespace UI::DeathBar
