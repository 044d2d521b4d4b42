// Watches a match from outside and prints it: the roster once it is generated, each
// death as it happens (the killer and the weapon, or the zone, and the place), the result
// when the results panel opens, and the last one standing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {
class World;
}
class CharacterParameters;
class CharactersManager;
class GameManager;

class MatchReporter {
public:
    // playOut: the match is over only when one character is left, not at the
    // player's result.
    MatchReporter(std::FILE* out, bool playOut) : _out(out), _playOut(playOut) {}

    // Call once per frame after the match scene is loaded.
    void Observe(engine::World& world);
    void TimeUp(engine::World& world);
    // The player's result is in (and, playing out, at most one character is left).
    bool Finished() const { return _resultShown && (!_playOut || _lastStanding); }

private:
    void LookUp(engine::World& world);
    void PrintRoster();
    static std::string Cause(const CharacterParameters* victim);

    std::FILE* _out;
    bool _playOut = false;
    bool _lookedUp = false;
    engine::Handle<CharactersManager> _roster;
    engine::Handle<GameManager> _gameManager;
    std::vector<engine::Handle<CharacterParameters>> _alive;
    bool _rosterSeen = false;
    bool _rosterPrinted = false;
    bool _resultShown = false;
    bool _lastStanding = false;
};
