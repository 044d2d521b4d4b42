// Keeps a bot inside the shrinking red zone: a bot outside it, or within 8 m of its
// edge, runs along the line to the centre to a point well inside (to the centre itself
// once the zone is smaller than 8 m), and hands control back after 1.5 s within 3 m
// of that point.
#pragma once

#include "engine/core/Content.h"
#include "game/ai/ILogic.h"

namespace AIModule {

class RunInZoneLogic : public ILogic {
public:
    engine::Handle<EnemyController> _ec;
    static inline float _minDistanceToRun = 8;
    engine::Vec3 _selectedPositionToRun{0};
    static inline float _comeDistance = 3;  // horizontal
    float LeftTimeReached = 1.5f;

    // Where to run, or the zero vector when the bot need not. Sets the agent's
    // destination while it searches, even when it fails.
    static engine::Vec3 CanGetThisLogic(EnemyController& ec);
    // The first point along the line to the centre, from m metres on, that the agent
    // has not reached already (and that lies on the mesh); zero after 50 more tries.
    static engine::Vec3 SelectPosition(EnemyController& ec, float startMultiplier);
    void SetDestination(const engine::Vec3& pos) { _selectedPositionToRun = pos; }

    void InitLogic(EnemyController& ec) override;
    void TickLogic(float delta) override;
    void EndLogic() override;
};

}  // namespace AIModule
