#include "game/player/CameraController.h"

void CameraController::StopEndGame() { _winPose = true; }
