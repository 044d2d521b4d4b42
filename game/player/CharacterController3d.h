// The human player's character. For now it knows only the two calls of the match
// flow: StartLogic (play begins) and BlockAfterEndGame (the match is won); landing,
// the joystick and weapons come with the player-control work.
#pragma once

#include "engine/core/Component.h"

class CharacterController3d : public engine::Component {
public:
    COMPONENT_TYPE("CharacterController3d")

    void StartLogic();
    // Stops this component's timed routines and blocks further input.
    void BlockAfterEndGame();

    bool CanInput() const { return _canInput && !_endGameBlock; }
    bool EndGameBlocked() const { return _endGameBlock; }

private:
    bool _canInput = false;
    bool _endGameBlock = false;
};
