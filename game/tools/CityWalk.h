// The navigation shown working before the bots exist: walkers placed where the spawn
// sockets' characters would land walk to random points of the mesh in turn, then to
// the zone's centre. It keeps the figures a test or the headless runner reads: who has
// arrived, who left the mesh, the longest time anyone stood stuck.
#pragma once

#include <vector>

#include "engine/core/Content.h"

namespace engine {
class NavMeshAgent;
}

class CityWalk : public engine::Component {
public:
    COMPONENT_TYPE("CityWalk")
    void Read(engine::FieldReader& r) override;

    std::vector<engine::ObjectRef> Sockets;  // one walker each, up to Count
    engine::TemplateRef Walker;              // carries a NavMeshAgent
    int Count = 60;
    int RandomLegs = 2;           // random points walked to before the centre
    float Radius = 80;            // metres round the centre the random points keep to
    engine::ObjectRef Centre;     // where everyone ends (its x and z; the zone's centre)
    float ArriveRadius = 8;       // metres from the centre that count as there: sixty
                                  // walkers cannot all stand on one point
    float StuckSpeed = 0.2f;      // m/s: slower than this, away from its goal, is stuck
    float OffMeshDistance = 0.5f; // metres from the mesh that count as off it

    void Start() override;
    void Update() override;

    struct Walker_ {
        engine::Handle<engine::NavMeshAgent> agent;
        int legsDone = 0;
        bool arrived = false;
        float stuckFor = 0;
    };
    const std::vector<Walker_>& Walkers() const { return _walkers; }
    bool Started() const { return _started; }
    int Arrived() const;
    bool AllArrived() const { return _started && !_walkers.empty() && Arrived() == static_cast<int>(_walkers.size()); }
    float LongestStuck() const { return _longestStuck; }
    int OffMeshFrames() const { return _offMeshFrames; }
    int Failed() const { return _failed; }  // walkers that could not be placed or given a goal

private:
    bool NextGoal(Walker_& w);

    std::vector<Walker_> _walkers;
    bool _started = false;
    float _longestStuck = 0;
    int _offMeshFrames = 0;
    int _failed = 0;
};
