#include "game/ui/DeathBarController.h"

namespace UI::DeathBar {

void DeathBarController::Read(engine::FieldReader& r) {
    r.Field("Sprites", _sprites);
    r.Field("Default", _default);
}

void DeathBarController::ShowBar(const std::string& killerName, const std::string& deathName,
                                 WeaponName weap, WeaponColor /*color*/, bool killerPlayer,
                                 bool deathPlayer) {
    _lines.push_back({killerName, deathName, weap, killerPlayer, deathPlayer, GetSprite(weap)});
}

}  // namespace UI::DeathBar
