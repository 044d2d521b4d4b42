// One kill-feed entry: the killer's name, the weapon's picture and the victim's name,
// the player's names tinted apart from the bots'. Without a killer (an own blast) the
// killer's label is hidden and the entry reads as the weapon and its victim. Once started it stays `lifeTime`
// seconds of game time, then shrinks by 2 a second (about 0.45 s from full size) and
// destroys its object.
#pragma once

#include <string>

#include "engine/core/Content.h"
#include "engine/core/Math.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace UI::DeathBar {

class DeathBarItemController : public engine::Component {
public:
    COMPONENT_TYPE("UI.DeathBar.DeathBarItemController")
    void Read(engine::FieldReader& r) override;

    engine::Handle<engine::Text> _killerLabel, _deathLabel;
    engine::Handle<engine::Image> _weapImg;
    engine::Color _enemyCol{1, 1, 1, 1};        // a bot's name
    engine::Color _playerCol{1, 0.75f, 0.25f, 1};  // the player's name

    void InitItem(const std::string& killer, const std::string& target, const std::string& weap, float lifeTime,
                  bool killerPlayer, bool deathPlayer);
    // Cuts the wait short: the entry starts shrinking now. Nothing if it already does.
    void Expire();
    bool Shrinking() const { return _shrinking; }

private:
    engine::Routine Life(float lifeTime);  // 0: shrink from now

    engine::RoutineHandle _life;
    bool _shrinking = false;
};

}  // namespace UI::DeathBar
