// The heads-up display. For now it keeps what the match tells it (the alive count and
// the player's controller); drawing it comes with the interface work.
#pragma once

#include <string>

#include "engine/core/Component.h"

class CharacterController3d;

class HUD : public engine::Component {
public:
    COMPONENT_TYPE("HUD")

    engine::Handle<CharacterController3d> Char;  // the player's controller

    // Shows "cur/max" on the alive counter.
    void UpdateAliveCount(int cur, int max);

    int AliveCount() const { return _aliveCur; }
    int AliveMax() const { return _aliveMax; }
    const std::string& AliveText() const { return _aliveText; }

private:
    int _aliveCur = 0;
    int _aliveMax = 0;
    std::string _aliveText;
};
