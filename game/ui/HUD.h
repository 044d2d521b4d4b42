// The heads-up display. For now it keeps what the match tells it (the alive count,
// the player's controller, damage arrows); drawing it comes with the interface work.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

class CharacterController3d;

class HUD : public engine::Component {
public:
    COMPONENT_TYPE("HUD")

    engine::Handle<CharacterController3d> Char;  // the player's controller

    // Shows "cur/max" on the alive counter.
    void UpdateAliveCount(int cur, int max);
    // Shows a damage arrow pointing `angle` degrees (0..180) off the player's forward.
    void ShowArrow(float angle);
    const std::vector<float>& Arrows() const { return _arrows; }

    int AliveCount() const { return _aliveCur; }
    int AliveMax() const { return _aliveMax; }
    const std::string& AliveText() const { return _aliveText; }

private:
    int _aliveCur = 0;
    int _aliveMax = 0;
    std::string _aliveText;
    std::vector<float> _arrows;
};
