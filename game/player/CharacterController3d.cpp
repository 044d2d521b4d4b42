#include "game/player/CharacterController3d.h"

void CharacterController3d::StartLogic() { _canInput = true; }

void CharacterController3d::BlockAfterEndGame() {
    StopAllRoutines();
    _endGameBlock = true;
}
