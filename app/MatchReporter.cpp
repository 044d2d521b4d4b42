/*
 * Reports a match by comparing the roster of living characters with a copy kept from the previous
 * frame. Observe finds the managers once, prints the roster when its names are ready, then reports
 * whoever has left it, the player's result and the last one standing. Flags make the roster, the
 * result and the last standing appear once each, and the latter two also decide when Finished is
 * true. TimeUp adds a closing line for a run that is stopped.
 */
#include "app/MatchReporter.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/frontend/LosePanel.h"

namespace {
std::string Label(const CharacterParameters& c) {
    // A character named Ann on an object named Bot3 reads "Ann (Bot3)"; without a character name,
    // the object's name stands alone.
    std::string s = c.CharacterName.empty() ? c.Name() : c.CharacterName + " (" + c.Name() + ")";
    if (!c.IsEnemy) s += " [player]";
    return s;
}
}  // namespace

void MatchReporter::PrintRoster() {
    const CharactersManager* roster = _roster.Get();
    std::fprintf(_out, "Roster: %zu characters\n", roster->Characters.size());
    int i = 0;
    for (const auto& ref : roster->Characters) {
        const CharacterParameters* c = ref.Get();
        // A handle whose character is gone takes no number, so the printed numbers stay
        // consecutive.
        if (!c) continue;
        const engine::Vec3 p = c->GetTransform().Position();
        const float yaw = c->GetTransform().EulerAngles().y;
        std::fprintf(_out, "  %2d  %-30s at (%7.2f, %6.2f, %7.2f) facing %5.1f\n", ++i,
                     Label(*c).c_str(), static_cast<double>(p.x), static_cast<double>(p.y),
                     static_cast<double>(p.z), static_cast<double>(yaw));
    }
}

// What killed the victim, from its vitals' death record.
std::string MatchReporter::Cause(const CharacterParameters* victim) {
    if (!victim) return "gone";
    const CharacterParameters* killer = victim->DeathInfo.killer.Get();
    // Tested before the general killer case, which would otherwise name the victim as its own
    // killer.
    if (killer == victim) return std::string("killed by its own ") + ToString(victim->DeathInfo.cause);
    if (killer) return "killed by " + Label(*killer) + " with " + ToString(victim->DeathInfo.cause);
    // From here on the killer's handle is empty: either the zone did it, or the shooter no longer
    // exists.
    if (victim->DeathInfo.cause == WeaponName::RedZone) return "killed by the zone";
    return std::string("killed by a ") + ToString(victim->DeathInfo.cause) + " shot of someone gone";
}

void MatchReporter::LookUp(engine::World& world) {
    // Once: searching every object each frame would cost more than the match itself.
    if (_lookedUp) return;
    // Set before the search, so a search that finds nothing is not repeated either. The first call
    // therefore has to come after the match scene is loaded.
    _lookedUp = true;
    _roster = engine::Handle<CharactersManager>(world.FindObjectOfType<CharactersManager>());
    _gameManager = engine::Handle<GameManager>(world.FindObjectOfType<GameManager>());
}

void MatchReporter::Observe(engine::World& world) {
    LookUp(world);
    const CharactersManager* roster = _roster.Get();
    if (!roster) return;
    const double t = world.GetClock().gameTime;
    if (!_rosterPrinted) {
        // Names are given on the characters' first frame, the frame after they appear.
        if (roster->Characters.empty()) return;
        // The first frame with characters only sets the flag; printing happens on the next one,
        // when the names are there.
        if (!_rosterSeen) {
            _rosterSeen = true;
            return;
        }
        PrintRoster();
        // Deaths are counted against this copy, so it starts out equal to the roster just printed.
        _alive = roster->Characters;
        _rosterPrinted = true;
    }
    // Deaths: whoever left the roster since the last frame, in roster order.
    for (const auto& ref : _alive) {
        // Handles are compared, not characters, so this works for a victim whose object has
        // already been destroyed. The count printed is the one after the whole frame: if two of
        // ten die together, both lines say 8 alive.
        if (std::find(roster->Characters.begin(), roster->Characters.end(), ref) != roster->Characters.end())
            continue;
        const CharacterParameters* c = ref.Get();
        std::fprintf(_out, "%8.2f s  death: %s, %s, place %d; %zu alive\n", t, c ? Label(*c).c_str() : "(gone)",
                     Cause(c).c_str(), c ? c->DeathInfo.place : 0, roster->Characters.size());
    }
    // Renewing the copy each frame is what keeps a death from being reported twice.
    _alive = roster->Characters;

    const GameManager* gm = _gameManager.Get();
    const LosePanel* panel = gm ? gm->EndPanel.Get() : nullptr;
    // The panel's number of living characters serves as the player's place, so 1 means a win.
    if (!_resultShown && panel && panel->ShownCount() > 0) {
        const auto& r = panel->LastShown();
        std::fprintf(_out, "%8.2f s  result: %s, place %d, %d kills, survived %.2f s\n", t,
                     r.aliveCharacters == 1 ? "win" : "loss", r.aliveCharacters, r.killedCount,
                     static_cast<double>(r.lifeTime));
        _resultShown = true;
    }
    // An empty roster counts too, as when the last two die in the same frame; the line then says
    // "nobody".
    if (!_lastStanding && roster->Characters.size() <= 1) {
        const CharacterParameters* last = roster->Characters.empty() ? nullptr : roster->Characters.front().Get();
        std::fprintf(_out, "%8.2f s  last standing: %s\n", t, last ? Label(*last).c_str() : "nobody");
        _lastStanding = true;
    }
    // Flushed each frame so that lines can be read while the match is still running.
    std::fflush(_out);
}

void MatchReporter::TimeUp(engine::World& world) {
    // Needed here as well, since time may run out before Observe has ever been called.
    LookUp(world);
    const CharactersManager* roster = _roster.Get();
    std::fprintf(_out, "%8.2f s  time up: %zu alive%s\n", world.GetClock().gameTime,
                 roster ? roster->Characters.size() : std::size_t{0}, _resultShown ? "" : ", no result yet");
}
