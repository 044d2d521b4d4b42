/*
 * Builds the match scene as JSON and starts it in a test world, then offers shortcuts for listing
 * the bots and killing characters. The constructor writes the scene from the options, registers it
 * and loads it after the startup scene; the helpers then work through the roster and the game
 * manager.
 */
#include "tests/game/MatchFixture.h"

#include <nlohmann/json.hpp>

#include "game/analytics/RecordingSink.h"

namespace testing_support {

std::string MatchSceneJson(const MatchOptions& o) {
    using nlohmann::json;
    json sockets = json::array();
    for (int i = 0; i < o.sockets; ++i) {
        // Appending avoids a false -Wrestrict of g++ 12 on "literal" + std::string.
        std::string name = "S";
        name += std::to_string(i);
        // A grid ten sockets wide with 10 m spacing, at height 40: socket 23 lands at (30, 40,
        // 20).
        sockets.push_back({{"name", name}, {"position", {(i % 10) * 10.0, 40.0, (i / 10) * 10.0}}});
    }
    // The components refer to objects by path, so renaming an object below means changing its
    // paths here too.
    json scene = {
        {"scene", "TestMatch"},
        {"objects",
         {{{"name", "Managers"},
           {"components",
            {{{"type", "GameManager"},
              {"EndPanel", "Canvas/LosePanel"},
              {"OnHideObjects", {"Canvas/HUD", "Canvas/Minimap"}},
              {"Vol", "PostProcess"}},
             {{"type", "CharactersManager"},
              {"Sockets", {{"childrenOf", "Sockets"}}},
              {"PlayerTemplate", "Player"},
              {"EnemyTemplate", o.botTemplates},
              {"NeedGenerate", o.needGenerate}},
             {{"type", "RedZoneController"}},
             {{"type", "AnalyticsManager"}},
             {{"type", "UI.UIManager"},
              {"Hud", "Canvas/HUD"},
              {"Map", "Canvas/Minimap"},
              {"Lose", "Canvas/LosePanel"}}}}},
          {{"name", "PostProcess"}, {"components", {{{"type", "PostProcessVolume"}}}}},
          {{"name", "Sockets"}, {"children", sockets}},
          {{"template", "MatchInterface"},
           {"name", "Canvas"},
           {"children", {{{"template", "ResultsPanel"}, {"name", "LosePanel"}}}}}}}};
    return scene.dump();
}

// The recording sink goes in before any scene loads, so events from the match's start are caught
// too.
MatchFixture::MatchFixture(MatchOptions options)
    : _tw(TestWorldOptions{.seed = options.seed, .withPhysics = true}), _analytics(&InstallRecordingSink(_tw.world())) {
    _tw.world().LoadSceneNow("Startup");
    _tw.AddScene(MatchSceneJson(options));
    _tw.world().LoadSceneNow("TestMatch");
}

// Health is not looked at: a bot counts as living while the roster lists it and its object exists.
std::vector<CharacterParameters*> MatchFixture::LivingBots() {
    std::vector<CharacterParameters*> out;
    for (auto& ref : roster().Characters)
        if (CharacterParameters* c = ref.Get(); c && c->IsEnemy) out.push_back(c);
    return out;
}

void MatchFixture::Kill(CharacterParameters* c) {
    c->CurrentHealth = 0;
    roster().CharacterDie(c);
    if (!c->IsEnemy) game().Lose();
}

}  // namespace testing_support
