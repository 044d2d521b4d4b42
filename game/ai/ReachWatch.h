// Whether a bot's walk to a loot target has failed: its path ends short of the target
// (walled in, or on a patch of ground that crates have cut off) and the bot has stood
// at that end a while, or it has stood held up on the way (others crowding the same
// spot) a little longer. The loot behaviours then choose something else.
#pragma once

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Handle.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationService.h"
#include "game/ai/EnemyController.h"

namespace AIModule {

class ReachWatch {
public:
    static constexpr float kGiveUpSeconds = 1.5f;   // at the end of a path that falls short
    static constexpr float kBlockedSeconds = 3.0f;  // held up on a whole path (a crowd round it)
    static constexpr float kStandingSpeed = 0.3f;   // m/s

    void Reset() { _stalled = 0; }
    // Once a frame while walking to the target, not yet near enough.
    bool GaveUp(const EnemyController& ec, float dt) {
        const engine::NavMeshAgent* agent = ec.Agent.Get();
        if (!agent || agent->PathPending() || glm::length(agent->Velocity()) > kStandingSpeed) {
            _stalled = 0;
            return false;
        }
        _stalled += dt;
        const bool whole = agent->PathStatus() == engine::NavPathStatus::Complete;
        return _stalled > (whole ? kBlockedSeconds : kGiveUpSeconds);
    }

    // Targets given up on in this run of the behaviour.
    void Exclude(engine::ObjectRef target) { _excluded.push_back(target); }
    bool Excluded(const engine::ObjectRef& target) const {
        return std::find(_excluded.begin(), _excluded.end(), target) != _excluded.end();
    }
    void Filter(std::vector<engine::ObjectRef>& list) const {
        std::erase_if(list, [this](const engine::ObjectRef& r) { return Excluded(r); });
    }

private:
    float _stalled = 0;
    std::vector<engine::ObjectRef> _excluded;
};

}  // namespace AIModule
