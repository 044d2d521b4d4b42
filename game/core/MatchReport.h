// What happened in a match, gathered from the roster and the characters' vitals: the
// player's result, the last survivor, kills, deaths by cause and how often bots got
// stuck. The headless runner prints it and writes it as JSON for tools; tests read it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ai/StuckGuard.h"

namespace engine {
class World;
}

struct MatchCharacterReport {
    std::string name;       // nickname (scene object name when it has none)
    std::string object;     // scene object name
    bool player = false;
    bool alive = true;
    int kills = 0;
    int place = 0;          // 0 while alive
    float deathTime = 0;
    std::string killer;     // empty: none (the zone)
    std::string cause;      // weapon kind, "RedZone", or "OwnBlast" when it killed itself
    bool roof = false;      // a bot that landed on a roof
    float landedTime = 0;
    float cameDownTime = -1;  // when it first stood on the street after it, or < 0
    std::string weapon;       // the kind in hand at death or now; empty: none
    int zoneHits = 0;         // times the red zone hurt it
};

// What was found and opened: loot and healing boxes of the map, generated or placed.
struct LootReport {
    int bots = 0;
    int rearmedBots = 0;  // bots holding something better than the landing pistol
    int lootBoxes = 0, lootBoxesOpened = 0;
    int healingBoxes = 0, healingBoxesOpened = 0;
};

struct MatchReport {
    float length = 0;       // game seconds so far
    int alive = 0;
    int characters = 0;
    bool finished = false;  // one character or none left
    MatchCharacterReport player;
    bool hasPlayer = false;
    std::string lastSurvivor;  // when finished and one is left
    std::vector<MatchCharacterReport> roster;  // in roster order
    std::map<std::string, int> deathsByCause;
    int killsByBots = 0;       // deaths credited to another character
    int roofLanders = 0;       // bots that came down on a roof
    int roofLandersDown = 0;   // of them, those that walked down to the street since
    AIModule::StuckStats stuck;
    LootReport loot;
};

// The roster as the match scene's CharactersManager knows it (living and generated).
MatchReport BuildMatchReport(engine::World& world);
nlohmann::json ToJson(const MatchReport& report);
// Several lines of plain text, each ending in a newline.
std::string FormatReport(const MatchReport& report);
