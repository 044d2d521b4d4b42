// Presses the front end's buttons by itself, for headless runs of the whole game, soak
// runs and tests: Play in the lobby, then at each results panel the replay button until
// the planned matches are played, and at the last one the way back to the lobby. With
// the match autopilot (game/player/Autopilot.h) the game then runs start to finish
// without a person. It presses the buttons' own listeners, as a finger would, and
// draws no random numbers.
//
//     FlowPilot flow(2);
//     world.AddSystem(&flow);
//     ... step until flow.Done()
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/World.h"

class Lobby;
class LosePanel;

class FlowPilot final : public engine::FrameSystem {
public:
    explicit FlowPilot(int matches) : _matches(matches) {}

    // Seconds of game time it looks at a screen before pressing (a person's pause, and
    // time for the screen's first frames).
    static constexpr float kDwell = 1.0f;

    void Update(float gameDeltaTime) override;

    // Back in the lobby with every planned match played.
    bool Done() const { return _done; }
    int MatchesPlayed() const { return _played; }
    // What it pressed since the last call, oldest first ("Play", "replay", "lobby").
    std::vector<std::string> TakePresses();

private:
    void Press(const char* what);

    int _matches;
    int _played = 0;
    bool _done = false;
    float _dwell = 0;
    std::uint64_t _scene = ~std::uint64_t{0};
    engine::Handle<Lobby> _lobby;
    engine::Handle<LosePanel> _panel;
    bool _panelCounted = false;
    std::vector<std::string> _presses;
};
