// Watches a match from outside and prints it: the roster once it is generated, each
// death as it happens and the result when the results panel opens.
#pragma once

#include <cstdio>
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
    bool Finished() const { return _finished; }

private:
    void PrintRoster(engine::World& world);

    std::FILE* _out;
    std::vector<engine::Handle<CharacterParameters>> _alive;
    bool _rosterPrinted = false;
    bool _finished = false;
};
