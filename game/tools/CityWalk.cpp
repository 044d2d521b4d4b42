#include "game/tools/CityWalk.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationService.h"

void CityWalk::Read(engine::FieldReader& r) {
    r.Field("Sockets", Sockets);
    r.Field("Walker", Walker);
    r.Field("Count", Count);
    r.Field("RandomLegs", RandomLegs);
    r.Field("Radius", Radius);
    r.Field("Centre", Centre);
    r.Field("ArriveRadius", ArriveRadius);
    r.Field("StuckSpeed", StuckSpeed);
    r.Field("OffMeshDistance", OffMeshDistance);
}

void CityWalk::Start() {
    engine::World& world = GetWorld();
    auto* nav = world.GetService<engine::NavigationService>();
    if (!nav || !nav->HasMesh()) {
        engine::Log::Error("CityWalk: no navigation mesh to walk on");
        return;
    }
    const int count = std::min<int>(Count, static_cast<int>(Sockets.size()));
    for (int i = 0; i < count; ++i) {
        const engine::SceneObject* socket = Sockets[static_cast<std::size_t>(i)].Get();
        if (!socket) continue;
        // A parachute comes straight down: of the mesh under the socket, the highest.
        const engine::Vec3 s = socket->GetTransform().Position();
        const auto landing = nav->NearestPoint(s, engine::Vec3(1.5f, s.y + 5, 1.5f));
        engine::SceneObject* o = landing ? world.Instantiate(Walker.name, *landing, engine::Quat(1, 0, 0, 0)) : nullptr;
        auto* agent = o ? o->GetComponent<engine::NavMeshAgent>() : nullptr;
        if (!agent) {
            engine::Log::Error("CityWalk: no walker at " + socket->Name());
            ++_failed;
            continue;
        }
        o->SetName("Walker_" + socket->Name());
        _walkers.push_back({engine::Handle<engine::NavMeshAgent>(agent)});
    }
    for (Walker_& w : _walkers)
        if (!NextGoal(w)) ++_failed;
    _started = true;
}

// The next random point while legs remain, then the centre; false when none is found.
bool CityWalk::NextGoal(Walker_& w) {
    engine::NavMeshAgent* agent = w.agent.Get();
    auto* nav = GetWorld().GetService<engine::NavigationService>();
    if (!agent || !nav) return false;
    const engine::SceneObject* centre = Centre.Get();
    const engine::Vec3 c = centre ? centre->GetTransform().Position() : engine::Vec3(0);
    if (w.legsDone < RandomLegs) {
        // Points of the whole mesh, kept to those within the radius: the ground reaches
        // far past the town, and about one point in ten falls inside.
        for (int attempt = 0; attempt < 256; ++attempt) {
            const auto p = nav->RandomPoint(GetWorld().GetRandom());
            if (!p) return false;
            const engine::Vec3 d = *p - c;
            if (d.x * d.x + d.z * d.z <= Radius * Radius && agent->SetDestination(*p)) return true;
        }
        return false;
    }
    const auto goal = nav->NearestPoint(engine::Vec3(c.x, 0, c.z), engine::Vec3(10, 50, 10));
    return goal && agent->SetDestination(*goal);
}

void CityWalk::Update() {
    if (!_started) return;
    auto* nav = GetWorld().GetService<engine::NavigationService>();
    const float dt = engine::Time::DeltaTime();
    for (Walker_& w : _walkers) {
        engine::NavMeshAgent* agent = w.agent.Get();
        if (!agent || w.arrived) continue;
        const engine::Vec3 p = agent->GetTransform().Position();
        // Measured across only: on a roof link a walker climbs between the roof and the
        // street, above or below the mesh; crossing the wall line it is over no polygon
        // at all, which is no fault.
        const auto onMesh = nav ? nav->NearestPoint(p, engine::Vec3(OffMeshDistance, 50, OffMeshDistance)) : std::nullopt;
        if (!agent->OnMesh() || (!onMesh && !agent->OnLink())) ++_offMeshFrames;
        if (agent->PathPending()) continue;
        const engine::Vec3 toCentre = agent->Destination() - p;
        const bool atCentre = w.legsDone >= RandomLegs &&
                              toCentre.x * toCentre.x + toCentre.z * toCentre.z <= ArriveRadius * ArriveRadius;
        if (agent->ReachedDestination() || atCentre) {
            w.stuckFor = 0;
            if (w.legsDone >= RandomLegs) {
                w.arrived = true;
                continue;
            }
            ++w.legsDone;
            if (!NextGoal(w)) ++_failed;
            continue;
        }
        const engine::Vec3 v = agent->Velocity();
        w.stuckFor = glm::length(engine::Vec3(v.x, 0, v.z)) < StuckSpeed ? w.stuckFor + dt : 0;
        _longestStuck = std::max(_longestStuck, w.stuckFor);
    }
}

int CityWalk::Arrived() const {
    return static_cast<int>(std::count_if(_walkers.begin(), _walkers.end(), [](const Walker_& w) { return w.arrived; }));
}
