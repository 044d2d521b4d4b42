#include "game/ui/HUD.h"

#include "game/player/CharacterController3d.h"

void HUD::UpdateAliveCount(int cur, int max) {
    _aliveCur = cur;
    _aliveMax = max;
    _aliveText = std::to_string(cur) + "/" + std::to_string(max);
}

void HUD::ShowArrow(float angle) { _arrows.push_back(angle); }
