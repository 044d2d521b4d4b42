#include "app/MatchReporter.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/frontend/LosePanel.h"
#include "game/ui/DeathBarController.h"

namespace {
std::string Label(const CharacterParameters& c) {
    std::string s = c.CharacterName.empty() ? c.Name() : c.CharacterName + " (" + c.Name() + ")";
    if (!c.IsEnemy) s += " [player]";
    return s;
}
}  // namespace

void MatchReporter::PrintRoster(engine::World& world) {
    const CharactersManager* roster = world.FindObjectOfType<CharactersManager>();
    std::fprintf(_out, "Roster: %zu characters\n", roster->Characters.size());
    int i = 0;
    for (const auto& ref : roster->Characters) {
        const CharacterParameters* c = ref.Get();
        if (!c) continue;
        const engine::Vec3 p = c->GetTransform().Position();
        const float yaw = c->GetTransform().EulerAngles().y;
        std::fprintf(_out, "  %2d  %-30s at (%7.2f, %6.2f, %7.2f) facing %5.1f\n", ++i,
                     Label(*c).c_str(), static_cast<double>(p.x), static_cast<double>(p.y),
                     static_cast<double>(p.z), static_cast<double>(yaw));
    }
}

// What killed the victim: its kill-feed line, or the zone when there is none.
std::string MatchReporter::Cause(engine::World& world, const CharacterParameters* victim) {
    const UI::UIManager* ui = world.FindObjectOfType<UI::UIManager>();
    const auto* feed = ui ? ui->DeathBar.Get() : nullptr;
    if (victim && feed) {
        const auto& lines = feed->Lines();
        for (std::size_t i = _feedLinesSeen; i < lines.size(); ++i)
            if (lines[i].deathName == victim->CharacterName)
                return "killed by " + lines[i].killerName + " with " + ToString(lines[i].weap);
    }
    return "no killer (the zone or a stray shot)";
}

void MatchReporter::Observe(engine::World& world) {
    const CharactersManager* roster = world.FindObjectOfType<CharactersManager>();
    if (!roster) return;
    const double t = world.GetClock().gameTime;
    if (!_rosterPrinted) {
        // Names are given on the characters' first frame, the frame after they appear.
        if (roster->Characters.empty()) return;
        if (!_rosterSeen) {
            _rosterSeen = true;
            return;
        }
        PrintRoster(world);
        _alive = roster->Characters;
        _rosterPrinted = true;
    }
    // Deaths: whoever left the roster since the last frame, in roster order.
    for (const auto& ref : _alive) {
        if (std::find(roster->Characters.begin(), roster->Characters.end(), ref) != roster->Characters.end())
            continue;
        const CharacterParameters* c = ref.Get();
        std::fprintf(_out, "%8.2f s  death: %s, %s; %zu alive\n", t, c ? Label(*c).c_str() : "(gone)",
                     Cause(world, c).c_str(), roster->Characters.size());
    }
    _alive = roster->Characters;
    const UI::UIManager* ui = world.FindObjectOfType<UI::UIManager>();
    if (const auto* feed = ui ? ui->DeathBar.Get() : nullptr) _feedLinesSeen = feed->Lines().size();

    const GameManager* gm = world.FindObjectOfType<GameManager>();
    const LosePanel* panel = gm ? gm->EndPanel.Get() : nullptr;
    if (!_resultShown && panel && panel->ShownCount() > 0) {
        const auto& r = panel->LastShown();
        std::fprintf(_out, "%8.2f s  result: %s, place %d, %d kills, survived %.2f s\n", t,
                     r.aliveCharacters == 1 ? "win" : "loss", r.aliveCharacters, r.killedCount,
                     static_cast<double>(r.lifeTime));
        _resultShown = true;
    }
    if (!_lastStanding && roster->Characters.size() <= 1) {
        const CharacterParameters* last = roster->Characters.empty() ? nullptr : roster->Characters.front().Get();
        std::fprintf(_out, "%8.2f s  last standing: %s\n", t, last ? Label(*last).c_str() : "nobody");
        _lastStanding = true;
    }
    std::fflush(_out);
}

void MatchReporter::TimeUp(engine::World& world) {
    const CharactersManager* roster = world.FindObjectOfType<CharactersManager>();
    std::fprintf(_out, "%8.2f s  time up: %zu alive%s\n", world.GetClock().gameTime,
                 roster ? roster->Characters.size() : std::size_t{0}, _resultShown ? "" : ", no result yet");
}
