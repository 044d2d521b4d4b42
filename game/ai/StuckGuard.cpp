/*
 * A routine wakes every CheckInterval seconds and measures how far the bot has got from where the
 * current window began. Without enough progress, Check first asks for the path again and later
 * teleports the bot along it. The window (_windowPos, _windowStart, _stage) restarts after
 * progress or a teleport, while the episode (_episodeStart) lasts until the bot moves, no longer
 * wants to, dies or is gone, and its length then goes into the world's StuckStats.
 */
#include "game/ai/StuckGuard.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationService.h"
#include "game/ai/AIController.h"
#include "game/ai/EnemyController.h"

using engine::Log;
using engine::Str;

namespace AIModule {

StuckStats& MatchStuckStats(engine::World& world) { return world.Local<StuckStats>(); }

void StuckGuard::Read(engine::FieldReader& r) {
    r.Field("CheckInterval", CheckInterval);
    r.Field("StuckTime", StuckTime);
    r.Field("MinMove", MinMove);
    r.Field("TeleportAfter", TeleportAfter);
    r.Field("TeleportAhead", TeleportAhead);
}

void StuckGuard::Start() {
    _ec = engine::Handle<EnemyController>(Object().GetComponent<EnemyController>());
    if (!_ec) {
        Log::Warning("Attention! A stuck guard needs a bot body on :" + Name());
        return;
    }
    StartRoutine(Watch());
}

engine::Routine StuckGuard::Watch() {
    while (true) {
        co_await engine::Wait::Seconds(CheckInterval);
        EnemyController* ec = _ec.Get();
        if (!ec || ec->Dead()) {
            // Closes an episode still open, so that its length is counted before the watch ends
            // for good.
            EndEpisode(engine::Time::GameTime());
            co_return;
        }
        Check(*ec);
    }
}

bool StuckGuard::WantsToMove(const EnemyController& ec) const {
    if (!ec.Active() || ec.Dead()) return false;
    // Direct movement does not go through the agent, so it counts before the agent is asked.
    if (ec.MovedDirectlyThisFrame()) return true;
    const engine::NavMeshAgent* agent = ec.Agent.Get();
    return agent && agent->IsActiveAndEnabled() && !agent->IsStopped() && agent->HasDestination() &&
           !agent->ReachedDestination();
}

float StuckGuard::StuckFor() const {
    return _episodeStart < 0 ? 0 : engine::Time::GameTime() - _episodeStart;
}

void StuckGuard::EndEpisode(float now) {
    // A negative start means no episode is open, which makes a repeated call harmless.
    if (_episodeStart < 0) return;
    const float length = now - _episodeStart;
    StuckStats& stats = MatchStuckStats(GetWorld());
    stats.longest = std::max(stats.longest, length);
    if (length > 10) ++stats.overTenSeconds;
    _episodeStart = -1;
}

void StuckGuard::Check(EnemyController& ec) {
    const float now = engine::Time::GameTime();
    const engine::Vec3 pos = ec.GetTransform().Position();
    const engine::Vec3 moved = pos - _windowPos;
    // Progress is the straight distance from the window's start, not from the last check, so slow
    // movement adds up over several checks. A bot that does not want to move restarts the window
    // too, and its waiting is never taken for being stuck.
    if (!WantsToMove(ec) || glm::dot(moved, moved) >= MinMove * MinMove) {
        EndEpisode(now);
        _windowPos = pos;
        _windowStart = now;
        _stage = 0;
        return;
    }
    const float still = now - _windowStart;
    StuckStats& stats = MatchStuckStats(GetWorld());
    // With a StuckTime of 3 and a TeleportAfter of 2, say, the new path comes at the first check
    // from 3 s on and the teleport at the first from 5 s on.
    if (_stage == 0 && still >= StuckTime) {
        if (_episodeStart < 0) {
            // Dated back to the window's start, so the length includes the time that passed before
            // the bot was found stuck. After a teleport that did not help, the episode is still
            // open and is not counted again.
            _episodeStart = _windowStart;
            ++stats.episodes;
            // Counts each bot once, however many episodes it has.
            if (!_everStuck) ++stats.bots, _everStuck = true;
        }
        ++stats.newPaths;
        _stage = 1;
        {
            // What it was doing and where it meant to go: what a stuck report needs.
            std::string doing = "no behaviour";
            if (const AIController* ai = ec.Ai.Get()) doing = ToString(ai->CurrentType());
            const engine::NavMeshAgent* agent = ec.Agent.Get();
            const engine::Vec3 at = ec.GetTransform().Position();
            const engine::Vec3 to = agent && agent->HasDestination() ? agent->Destination() : at;
            Log::Message(Str("Stuck: ", ec.Name(), " has not moved ", MinMove, " m in ", StuckTime, " s (", doing,
                             ", at ", at.x, " ", at.y, " ", at.z, ", going to ", to.x, " ", to.y, " ", to.z,
                             "); new path"));
        }
        if (engine::NavMeshAgent* agent = ec.Agent.Get(); agent && agent->HasDestination()) {
            // Read before the reset, so that the same point can be ordered again and a new path is
            // asked for.
            const engine::Vec3 dest = agent->Destination();
            agent->ResetDestination();
            agent->SetDestination(dest);
        }
    } else if (_stage == 1 && still >= StuckTime + TeleportAfter) {
        ++stats.teleports;
        Teleport(ec);
        // A fresh window from the new spot; the episode runs on until the bot moves.
        _stage = 0;
        _windowPos = ec.GetTransform().Position();
        _windowStart = now;
    }
}

void StuckGuard::Teleport(EnemyController& ec) {
    engine::NavMeshAgent* agent = ec.Agent.Get();
    engine::NavigationService* nav = engine::NavigationService::Current();
    if (!agent || !nav) return;
    const engine::Vec3 from = ec.GetTransform().Position();
    engine::Vec3 to = from;
    std::vector<engine::Vec3> corners;
    // A path that falls short of the destination will do as well, as only None is refused. With no
    // usable path the target stays the bot's present position.
    if (agent->HasDestination() && nav->FindPath(from, agent->Destination(), corners) != engine::NavPathStatus::None &&
        corners.size() >= 2) {
        float left = TeleportAhead;
        for (std::size_t i = 1; i < corners.size(); ++i) {
            const engine::Vec3 leg = corners[i] - corners[i - 1];
            const float len = glm::length(leg);
            // Walks the path leg by leg until the distance is used up. With 5 m to go and legs of
            // 3 and 4 m, the first leaves 2 m, and the bot lands halfway along the second. On a
            // path shorter than that, it lands on the last corner.
            if (len >= left) {
                to = corners[i - 1] + leg * (left / len);
                break;
            }
            left -= len;
            to = corners[i];
        }
    }
    Log::Message(Str("Stuck: ", ec.Name(), " teleported from (", from.x, ", ", from.y, ", ", from.z, ") to (", to.x,
                     ", ", to.y, ", ", to.z, ")"));
    agent->Teleport(to);
}

}  // namespace AIModule
