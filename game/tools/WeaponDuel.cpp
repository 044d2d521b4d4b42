#include "game/tools/WeaponDuel.h"

#include <algorithm>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/GameStartup.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"

namespace {

using nlohmann::json;

// The arena as its file has it, less its walls, crates and spawn sockets: open ground
// where nothing stands between the two. The roster is not generated (the duellists are
// placed here) and the zone is too wide to matter.
json DuelScene(const engine::ContentLibrary& content) {
    json scene = content.ReadData("scenes/Arena.json");
    scene["scene"] = "Duel";
    json kept = json::array();
    for (json& o : scene["objects"]) {
        const std::string copy = o.value("template", "");
        if (copy == "Wall" || copy == "Crate" || o.value("name", "") == "SpawnSockets") continue;
        if (o.contains("components"))
            for (json& c : o["components"]) {
                if (c.value("type", "") == "CharactersManager") c = {{"type", "CharactersManager"}, {"NeedGenerate", false}};
                if (c.value("type", "") == "RedZoneController") c["CurrentRadius"] = 100000;
            }
        kept.push_back(std::move(o));
    }
    scene["objects"] = std::move(kept);
    return scene;
}

json Duellist(const std::string& name, const std::string& weapon) {
    json brain = {{"type", "ShootoutBrain"}, {"HandSocket", "WeaponSocket"}, {"Chute", "Parachute"}};
    if (!weapon.empty()) brain["Weapon"] = weapon;  // without one it stands and takes it
    return {{"name", name}, {"base", "Bot"}, {"components", json::array({brain})}};
}

DuelResult Play(const DuelSetup& setup);

}  // namespace

DuelResult RunDuel(const DuelSetup& setup) {
    // The match's own messages (the target's missing gun, deaths) are no part of the
    // result; what stopped a duel from being set up is.
    engine::LogCapture quiet;
    DuelResult result = Play(setup);
    if (!result.ran)
        for (const engine::LogLine& line : quiet.Lines())
            if (line.level == engine::LogLevel::Error && result.error.empty()) result.error = line.text;
    return result;
}

namespace {

DuelResult Play(const DuelSetup& setup) {
    DuelResult result;
    engine::StartOptions options;
    options.world.seed = setup.seed;
    options.world.contentDir = setup.contentDir;
    options.navigation = false;  // the fighters walk without it
    std::unique_ptr<engine::World> world = StartGameWorld(options);
    if (!world->ContentFailure().empty()) return result;
    for (const std::string& weapon : {setup.first, setup.second})
        if (!weapon.empty() && !world->Content()->FindTemplate(weapon)) {
            engine::Log::Error("Duel: no weapon template '" + weapon + "'");
            return result;
        }
    engine::ContentLibrary& content = *world->Content();
    try {
        content.AddTemplateJson(Duellist("Duellist0", setup.first), "(duel)");
        content.AddTemplateJson(Duellist("Duellist1", setup.second), "(duel)");
        content.AddScene(content.ParseScene(DuelScene(content), "(duel)"));
    } catch (const engine::ContentError& e) {
        engine::Log::Error(e.what());
        return result;
    }
    if (!world->LoadSceneNow("Startup") || !world->LoadSceneNow("Duel")) return result;
    CharactersManager* roster = CharactersManager::Instance();
    if (!roster) return result;
    // A weapon fires only once its fire delay has passed since game time 0, as one
    // drawn in a match always has: start the duel a few seconds in.
    while (world->GetClock().gameTime < 3) world->StepFixed();

    const float half = std::clamp(setup.distance, 1.0f, 100.0f) / 2;
    CharacterParameters* fighters[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        engine::SceneObject* o = world->Instantiate("Duellist" + std::to_string(i), engine::Vec3(side * half, 0.1f, 0),
                                                    engine::QuatFromEuler({0, -side * 90, 0}));
        fighters[i] = o ? o->GetComponent<CharacterParameters>() : nullptr;
        if (!fighters[i]) return result;
        roster->Characters.push_back(CharactersManager::CharacterRef(fighters[i]));
        if (fighters[i]->IsEnemy) roster->Enemies.push_back(CharactersManager::CharacterRef(fighters[i]));
    }
    // Handles: a dead fighter's object may go while the duel runs on.
    const CharactersManager::CharacterRef refs[2] = {CharactersManager::CharacterRef(fighters[0]),
                                                     CharactersManager::CharacterRef(fighters[1])};
    result.ran = true;
    const double start = world->GetClock().gameTime;
    auto dead = [&](int i) { return !refs[i] || refs[i]->death; };
    while (world->GetClock().gameTime - start < setup.maxSeconds && !dead(0) && !dead(1)) world->StepFixed();
    result.seconds = static_cast<float>(world->GetClock().gameTime - start);
    if (dead(0) != dead(1)) result.winner = dead(0) ? 1 : 0;
    for (int i = 0; i < 2; ++i) result.health[i] = refs[i] ? std::max(refs[i]->CurrentHealth, 0.0f) : 0;
    return result;
}

}  // namespace
