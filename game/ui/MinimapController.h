// The minimap. For now it keeps what the roster hands it: the player's transform and
// the list of generated bots (the roster's own list, not a copy); and an icon for each
// box the drop manager hands it, made where the box stood at that moment (the box
// lists themselves are not kept).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class CharacterParameters;

namespace UI::MiniMap {

class MinimapController : public engine::Component {
public:
    COMPONENT_TYPE("UI.MiniMap.MinimapController")

    void SetParameters(engine::ObjectRef player,
                       const std::vector<engine::Handle<CharacterParameters>>* enemies);

    // One icon per box still there, appended: icons of an earlier call stay.
    struct BoxIcon {
        engine::ObjectRef box;
        engine::Vec3 position{0};  // world, when the icon was made
    };
    void SetDrops(const std::vector<engine::ObjectRef>& drops);
    void SetHealings(const std::vector<engine::ObjectRef>& healings);
    const std::vector<BoxIcon>& DropIcons() const { return _dropIcons; }
    const std::vector<BoxIcon>& HealingIcons() const { return _healingIcons; }

    engine::ObjectRef Player() const { return _player; }
    const std::vector<engine::Handle<CharacterParameters>>* Enemies() const { return _enemies; }

private:
    engine::ObjectRef _player;
    const std::vector<engine::Handle<CharacterParameters>>* _enemies = nullptr;
    std::vector<BoxIcon> _dropIcons, _healingIcons;
};

}  // namespace UI::MiniMap
