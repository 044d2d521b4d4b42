// Watches a match from outside and prints it: the roster once it is generated, each
// death as it happens (with the killer and the weapon from the kill feed), the result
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

class MatchReporter {
public:
    explicit MatchReporter(std::FILE* out) : _out(out) {}

    // Call once per frame after the match scene is loaded.
    void Observe(engine::World& world);
    void TimeUp(engine::World& world);
    // The result is in and at most one character is left.
    bool Finished() const { return _resultShown && _lastStanding; }

private:
    void PrintRoster(engine::World& world);
    std::string Cause(engine::World& world, const CharacterParameters* victim);

    std::FILE* _out;
    std::vector<engine::Handle<CharacterParameters>> _alive;
    std::size_t _feedLinesSeen = 0;
    bool _rosterSeen = false;
    bool _rosterPrinted = false;
    bool _resultShown = false;
    bool _lastStanding = false;
};
