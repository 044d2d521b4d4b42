#include "game/ui/MinimapController.h"

#include "engine/core/SceneObject.h"

namespace UI::MiniMap {

void MinimapController::SetParameters(engine::ObjectRef player,
                                      const std::vector<engine::Handle<CharacterParameters>>* enemies) {
    _player = player;
    _enemies = enemies;
}

namespace {
void AddIcons(const std::vector<engine::ObjectRef>& boxes, std::vector<MinimapController::BoxIcon>& icons) {
    for (const engine::ObjectRef& ref : boxes)
        if (const engine::SceneObject* box = ref.Get()) icons.push_back({ref, box->GetTransform().Position()});
}
}  // namespace

void MinimapController::SetDrops(const std::vector<engine::ObjectRef>& drops) { AddIcons(drops, _dropIcons); }

void MinimapController::SetHealings(const std::vector<engine::ObjectRef>& healings) {
    AddIcons(healings, _healingIcons);
}

}  // namespace UI::MiniMap
