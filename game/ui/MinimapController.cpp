#include "game/ui/MinimapController.h"

namespace UI::MiniMap {

void MinimapController::SetParameters(engine::ObjectRef player,
                                      const std::vector<engine::Handle<CharacterParameters>>* enemies) {
    _player = player;
    _enemies = enemies;
}

}  // namespace UI::MiniMap
