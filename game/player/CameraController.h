// The player's camera rig. For now it records the win pose request; framings and
// tweens come with the player-control work.
#pragma once

#include "engine/core/Component.h"

class CameraController : public engine::Component {
public:
    COMPONENT_TYPE("CameraController")

    void StopEndGame();
    bool InWinPose() const { return _winPose; }

private:
    bool _winPose = false;
};
