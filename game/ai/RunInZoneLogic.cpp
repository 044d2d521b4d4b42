/*
 * Decides whether the zone forces a bot to move, finds a point the agent can be sent to, and then
 * runs it there. CanGetThisLogic is static and only returns the point, so it has to be handed over
 * through SetDestination before InitLogic gives the order. The zero vector stands for no run
 * throughout.
 */
#include "game/ai/RunInZoneLogic.h"

#include <cmath>

#include "engine/nav/NavMeshAgent.h"
#include "game/ai/EnemyController.h"
#include "game/core/RedZoneController.h"

namespace AIModule {

namespace {
engine::Vec3 ToCentre(const EnemyController& ec, const RedZoneController& zone) {
    const engine::Vec3 p = ec.GetTransform().Position();
    const engine::Vec3 c = zone.Center();
    return {c.x - p.x, 0, c.z - p.z};
}

// A point the agent can be sent to and has not reached yet. A point with no mesh
// under it cannot be walked to, so it counts like one already reached: the search
// moves on along the line.
bool Usable(engine::NavMeshAgent& agent, const engine::Vec3& q) {
    // The destination is set first because ReachedDestination answers for the agent's current one.
    return agent.SetDestination(q) && !agent.ReachedDestination();
}
}  // namespace

engine::Vec3 RunInZoneLogic::CanGetThisLogic(EnemyController& ec) {
    const RedZoneController* zone = RedZoneController::Instance();
    if (!zone) return engine::Vec3(0);
    const engine::Vec3 v = ToCentre(ec, *zone);
    const float dist2 = glm::dot(v, v);
    const float r = zone->CurrentRadius;
    if (r < _minDistanceToRun) {
        if (dist2 > _comeDistance * _comeDistance) {
            const engine::Vec3 c = zone->Center();
            // The bot's own height is kept, and the point is not tested against the mesh as
            // SelectPosition's are.
            return {c.x, ec.GetTransform().Position().y, c.z};
        }
        return engine::Vec3(0);
    }
    const float dist = std::sqrt(dist2);
    // In a zone of radius 50, a bot 45 m from the centre is 5 m from the edge and runs 8 m
    // inwards, to 37 m.
    if (dist2 < r * r) return r - dist < _minDistanceToRun ? SelectPosition(ec, _minDistanceToRun) : engine::Vec3(0);
    // Covers the way back to the edge plus twice the margin: from 60 m out with radius 50 that is
    // 26 m, ending 34 m from the centre.
    return SelectPosition(ec, dist - r + 2 * _minDistanceToRun);
}

engine::Vec3 RunInZoneLogic::SelectPosition(EnemyController& ec, float m) {
    const RedZoneController* zone = RedZoneController::Instance();
    engine::NavMeshAgent* agent = ec.Agent.Get();
    if (!zone || !agent) return engine::Vec3(0);
    const engine::Vec3 u = engine::NormalizedOrZero(ToCentre(ec, *zone));
    engine::Vec3 q = ec.GetTransform().Position() + u * m;
    if (Usable(*agent, q)) return q;
    for (int i = 0; i < 50; ++i) {
        agent->SetDestination(q);
        m += 1;
        q = ec.GetTransform().Position() + u * m;
        if (Usable(*agent, q)) return q;
    }
    return engine::Vec3(0);
}

void RunInZoneLogic::InitLogic(EnemyController& ec) {
    _ec = engine::Handle<EnemyController>(&ec);
    ec.SayMoveToTarget(_selectedPositionToRun);
}

void RunInZoneLogic::TickLogic(float delta) {
    EnemyController* ec = _ec.Get();
    if (!ec) return;
    const engine::Vec3 p = ec->GetTransform().Position();
    const float dx = _selectedPositionToRun.x - p.x, dz = _selectedPositionToRun.z - p.z;
    if (dx * dx + dz * dz > _comeDistance * _comeDistance) return;
    // Time near the point adds up: stepping outside the distance pauses the count without
    // refilling it.
    LeftTimeReached -= delta;
    if (LeftTimeReached < 0) ec->EndCurrentLogicItself();
}

void RunInZoneLogic::EndLogic() {
    if (EnemyController* ec = _ec.Get()) ec->ClearMoveOrder();
}

}  // namespace AIModule
