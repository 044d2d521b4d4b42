// A small match scene built in code: managers, interface objects, a camera and a
// chosen number of spawn sockets, using the project's character templates.
#pragma once

#include <string>
#include <vector>

#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/GameManager.h"
#include "tests/support/TestWorld.h"

class RecordingSink;

namespace testing_support {

struct MatchOptions {
    int sockets = 60;
    std::vector<std::string> botTemplates = {"BotRunner", "BotSoldier", "BotHeavy"};
    bool needGenerate = true;
    std::uint64_t seed = 1;
};

// JSON of the match scene "TestMatch".
std::string MatchSceneJson(const MatchOptions& options);

class MatchFixture {
public:
    explicit MatchFixture(MatchOptions options = {});

    TestWorld& tw() { return _tw; }
    engine::World& world() { return _tw.world(); }
    CharactersManager& roster() { return *CharactersManager::Instance(); }
    GameManager& game() { return *GameManager::Instance(); }
    CharacterParameters* player() { return roster().Player.Get(); }
    // Bots still alive, in roster order.
    std::vector<CharacterParameters*> LivingBots();
    // Reports a death the way the vitals do: the roster first, then, for the player,
    // the loss.
    void Kill(CharacterParameters* c);
    // Every analytics event of the match, in order.
    RecordingSink& analytics() { return *_analytics; }

private:
    TestWorld _tw;
    RecordingSink* _analytics;  // owned by the World
};

}  // namespace testing_support
