// The minimap. For now it keeps what the roster hands it: the player's transform and
// the list of generated bots (the roster's own list, not a copy).
#pragma once

#include <vector>

#include "engine/core/Component.h"

class CharacterParameters;

namespace UI::MiniMap {

class MinimapController : public engine::Component {
public:
    COMPONENT_TYPE("UI.MiniMap.MinimapController")

    void SetParameters(engine::ObjectRef player,
                       const std::vector<engine::Handle<CharacterParameters>>* enemies);

    engine::ObjectRef Player() const { return _player; }
    const std::vector<engine::Handle<CharacterParameters>>* Enemies() const { return _enemies; }

private:
    engine::ObjectRef _player;
    const std::vector<engine::Handle<CharacterParameters>>* _enemies = nullptr;
};

}  // namespace UI::MiniMap
