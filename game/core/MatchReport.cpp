/*
 * Takes a snapshot of the match and renders it in two forms. BuildMatchReport gathers the roster's
 * characters into one list without repeats, turns each into a MatchCharacterReport through
 * Describe, and adds up deaths, roof landings and loot in the same pass. ToJson and FormatReport
 * read nothing but the finished MatchReport, so both show the same numbers even if the world has
 * moved on since. Without a roster the report holds just the length and the stuck figures.
 */
#include "game/core/MatchReport.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/ai/EnemyController.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/items/BoxController.h"
#include "game/items/HealthBoxController.h"
#include "game/player/CharacterController3d.h"
#include "game/weapons/WeaponController.h"

namespace {
std::string Nick(const CharacterParameters& c) { return c.CharacterName.empty() ? c.Name() : c.CharacterName; }

// Copies one character's vitals into plain values, so the result holds no handle into the world.
// Place, death time, cause and killer keep their defaults while the character lives.
MatchCharacterReport Describe(const CharacterParameters& c) {
    MatchCharacterReport r;
    r.name = Nick(c);
    r.object = c.Name();
    r.player = !c.IsEnemy;
    r.alive = !c.death;
    r.kills = c.Kills;
    r.zoneHits = c.ZoneHits;
    // The held weapon is kept by the controller, not the vitals, so the bot's controller is tried
    // first and then the player's. With neither, or with empty hands, the weapon name stays empty.
    const WeaponController* held = nullptr;
    if (const auto* ec = c.Object().GetComponent<AIModule::EnemyController>())
        held = ec->CurrentWeapon.Get();
    else if (const auto* pc = c.Object().GetComponent<CharacterController3d>())
        held = pc->CurrentWeapon.Get();
    if (held) r.weapon = ToString(held->Weap);
    if (!r.alive) {
        r.place = c.DeathInfo.place;
        r.deathTime = c.DeathInfo.time;
        const CharacterParameters* k = c.DeathInfo.killer.Get();
        // A character that is its own killer gets "OwnBlast" in place of the recorded cause. Its
        // killer name stays empty, which keeps the death out of killsByBots later.
        if (k == &c)
            r.cause = "OwnBlast";
        else
            r.cause = ToString(c.DeathInfo.cause);
        if (k && k != &c) r.killer = Nick(*k);
    }
    return r;
}
}  // namespace

MatchReport BuildMatchReport(engine::World& world) {
    MatchReport report;
    report.length = static_cast<float>(world.GetClock().gameTime);
    // Must be assigned before the loop over the characters, which raises longest and
    // overTenSeconds on top of these figures.
    report.stuck = AIModule::MatchStuckStats(world);
    const CharactersManager* roster = world.FindObjectOfType<CharactersManager>();
    if (!roster) return report;
    // Everybody once: the player first, then every generated bot, then anyone else
    // still living (characters placed in the scene by hand).
    std::vector<const CharacterParameters*> all;
    // The three lists can name the same character, and a second entry would count its death and
    // loot twice. Empty handles are dropped here, and the order of first adding becomes the roster
    // order.
    auto add = [&all](const CharacterParameters* c) {
        if (c && std::find(all.begin(), all.end(), c) == all.end()) all.push_back(c);
    };
    add(roster->Player.Get());
    for (const auto& ref : roster->Enemies) add(ref.Get());
    for (const auto& ref : roster->Characters) add(ref.Get());
    for (const CharacterParameters* c : all) {
        // A bot still stuck when the report is made counts with its time so far.
        if (const auto* guard = c->Object().GetComponent<AIModule::StuckGuard>(); guard && guard->Stuck()) {
            // With longest at 8, a bot now stuck for 12 s raises it to 12 and also adds one to
            // overTenSeconds.
            report.stuck.longest = std::max(report.stuck.longest, guard->StuckFor());
            if (guard->StuckFor() > 10) ++report.stuck.overTenSeconds;
        }
        MatchCharacterReport r = Describe(*c);
        if (const auto* ec = c->Object().GetComponent<AIModule::EnemyController>(); ec && ec->LandedOnRoof()) {
            ++report.roofLanders;
            if (ec->CameDown()) ++report.roofLandersDown;
            r.roof = true;
            r.landedTime = ec->LandedTime();
            // The -1 marks a bot that has not come down yet; ToJson writes it as null.
            r.cameDownTime = ec->CameDown() ? ec->CameDownTime() : -1;
        }
        if (!r.player) {
            ++report.loot.bots;
            // Dead bots count too, with the weapon Describe found. A bot with empty hands adds to
            // bots but not to rearmedBots.
            if (!r.weapon.empty() && r.weapon != ToString(WeaponName::Glock)) ++report.loot.rearmedBots;
        }
        if (!r.alive) {
            ++report.deathsByCause[r.cause];
            // Counts each death with a named killer, so the player's kills are included as well as
            // the bots'.
            if (!r.killer.empty()) ++report.killsByBots;
        }
        // The copy has to be made before r is moved into the roster below, which leaves its
        // strings unspecified.
        if (r.player) {
            report.player = r;
            report.hasPlayer = true;
        }
        report.roster.push_back(std::move(r));
    }
    // Inactive ones too: an opened healing box shrinks away but stays.
    for (const BoxController* b : world.FindObjectsOfType<BoxController>(true)) {
        ++report.loot.lootBoxes;
        report.loot.lootBoxesOpened += b->Opened;
    }
    for (const HealthBoxController* b : world.FindObjectsOfType<HealthBoxController>(true)) {
        ++report.loot.healingBoxes;
        report.loot.healingBoxesOpened += b->Opened;
    }
    report.characters = static_cast<int>(all.size());
    report.alive = static_cast<int>(roster->Characters.size());
    // Needs at least one character, so an empty roster is not a finished match. With 60
    // characters, 2 alive is still running, while 1 or 0 alive is finished, and 0 leaves
    // lastSurvivor empty.
    report.finished = report.characters > 0 && report.alive <= 1;
    if (report.finished && report.alive == 1)
        if (const CharacterParameters* last = roster->Characters.front().Get()) report.lastSurvivor = Nick(*last);
    return report;
}

nlohmann::json ToJson(const MatchReport& report) {
    using nlohmann::json;
    // Death fields are written for the dead alone, so readers must check "alive" before using
    // them. An empty weapon or killer becomes null, not an empty string.
    auto character = [](const MatchCharacterReport& c) {
        json j = {{"name", c.name}, {"object", c.object}, {"player", c.player}, {"alive", c.alive}, {"kills", c.kills}};
        if (!c.alive) {
            j["place"] = c.place;
            j["deathTime"] = c.deathTime;
            j["cause"] = c.cause;
            j["killer"] = c.killer.empty() ? json(nullptr) : json(c.killer);
        }
        j["weapon"] = c.weapon.empty() ? json(nullptr) : json(c.weapon);
        j["zoneHits"] = c.zoneHits;
        if (c.roof)
            j["roof"] = {{"landedTime", c.landedTime},
                         {"cameDownTime", c.cameDownTime < 0 ? json(nullptr) : json(c.cameDownTime)}};
        return j;
    };
    json j;
    j["length"] = report.length;
    j["characters"] = report.characters;
    j["alive"] = report.alive;
    j["finished"] = report.finished;
    j["lastSurvivor"] = report.lastSurvivor.empty() ? json(nullptr) : json(report.lastSurvivor);
    if (report.hasPlayer) {
        const MatchCharacterReport& p = report.player;
        // A living player gives "win" and place 1 once the match is finished, or "alive" and place
        // 0 before that; a dead one gives "loss" and the place stored at death. Survival time is
        // the whole match length for the living.
        j["player"] = {{"name", p.name},
                       {"result", p.alive ? (report.finished ? "win" : "alive") : "loss"},
                       {"place", p.alive ? (report.finished ? 1 : 0) : p.place},
                       {"kills", p.kills},
                       {"survived", p.alive ? report.length : p.deathTime},
                       {"zoneHits", p.zoneHits}};
    }
    j["deathsByCause"] = report.deathsByCause;
    j["killsByCharacters"] = report.killsByBots;
    j["roofLanders"] = {{"landed", report.roofLanders}, {"cameDown", report.roofLandersDown}};
    j["stuck"] = {{"episodes", report.stuck.episodes}, {"bots", report.stuck.bots},
                  {"newPaths", report.stuck.newPaths}, {"teleports", report.stuck.teleports},
                  {"longestSeconds", report.stuck.longest}, {"overTenSeconds", report.stuck.overTenSeconds}};
    const LootReport& l = report.loot;
    j["loot"] = {{"bots", l.bots},
                 {"rearmedBots", l.rearmedBots},
                 {"lootBoxes", {{"total", l.lootBoxes}, {"opened", l.lootBoxesOpened}}},
                 {"healingBoxes", {{"total", l.healingBoxes}, {"opened", l.healingBoxesOpened}}}};
    // Created as an array explicitly, because a default json value is null and an empty roster
    // would then be written as null instead of [].
    json roster = json::array();
    for (const MatchCharacterReport& c : report.roster) roster.push_back(character(c));
    j["roster"] = roster;
    return j;
}

std::string FormatReport(const MatchReport& report) {
    std::string out = "Match report\n";
    // Shared by the formatted lines, each of which must be appended to out before the next
    // overwrites it. The lists of kills and causes can grow with the roster, so they are appended
    // to the string directly.
    char line[512];
    if (report.hasPlayer) {
        const MatchCharacterReport& p = report.player;
        if (p.alive)
            std::snprintf(line, sizeof line, "  player: %s, %s, %d kills, %.1f s\n", p.name.c_str(),
                          report.finished ? "win, place 1" : "alive", p.kills, static_cast<double>(report.length));
        else
            std::snprintf(line, sizeof line, "  player: %s, loss, place %d, %d kills, survived %.1f s (%s%s)\n",
                          p.name.c_str(), p.place, p.kills, static_cast<double>(p.deathTime), p.cause.c_str(),
                          p.killer.empty() ? "" : (", " + p.killer).c_str());
        out += line;
    }
    if (!report.lastSurvivor.empty())
        std::snprintf(line, sizeof line, "  last survivor: %s\n", report.lastSurvivor.c_str());
    else
        std::snprintf(line, sizeof line, "  last survivor: none yet, %d alive\n", report.alive);
    out += line;
    std::snprintf(line, sizeof line,
                  "  length: %.1f s, %d characters, %d killed by another; %d bots landed on roofs, %d came down\n",
                  static_cast<double>(report.length), report.characters, report.killsByBots, report.roofLanders,
                  report.roofLandersDown);
    out += line;
    std::vector<const MatchCharacterReport*> killers;
    for (const auto& c : report.roster)
        if (c.kills > 0) killers.push_back(&c);
    // The stable sort keeps roster order among equal counts: kills of 2, 5 and 2 print as 5, then
    // the first 2, then the second.
    std::stable_sort(killers.begin(), killers.end(), [](auto* a, auto* b) { return a->kills > b->kills; });
    out += "  kills:";
    if (killers.empty()) out += " none";
    for (std::size_t i = 0; i < killers.size(); ++i)
        out += (i ? ", " : " ") + killers[i]->name + " " + std::to_string(killers[i]->kills);
    // The kills list ends without a newline, so this text opens with one; the stuck line below
    // does the same for the causes.
    out += "\n  deaths by cause:";
    if (report.deathsByCause.empty()) out += " none";
    bool first = true;
    // The map is sorted by key, so causes print in alphabetical order, not by count.
    for (const auto& [cause, n] : report.deathsByCause) {
        out += (first ? " " : ", ") + cause + " " + std::to_string(n);
        first = false;
    }
    const AIModule::StuckStats& s = report.stuck;
    std::snprintf(line, sizeof line,
                  "\n  stuck: %d times (%d bots), %d new paths, %d teleports, longest %.1f s, %d over 10 s\n",
                  s.episodes, s.bots, s.newPaths, s.teleports, static_cast<double>(s.longest), s.overTenSeconds);
    out += line;
    const LootReport& l = report.loot;
    std::snprintf(line, sizeof line,
                  "  loot: %d of %d bots found a better gun; loot boxes opened %d of %d, healing boxes %d of %d\n",
                  l.rearmedBots, l.bots, l.lootBoxesOpened, l.lootBoxes, l.healingBoxesOpened, l.healingBoxes);
    out += line;
    return out;
}
