// An agent that walks its object over the navigation mesh, steered by the service's
// crowd around the other agents.
//
// While enabled and active in the hierarchy it stands on the mesh at its object's
// position (snapped to the nearest point; an agent with no mesh near it waits,
// OnMesh() false, and joins when one is built). When the tile under it is rebuilt
// (NavigationService::RebuildArea) it is snapped again the same way, or waits off the
// mesh when none is near any more; a path through a rebuilt tile is planned again.
// Each frame, in the service's Update (after every component's Update), the crowd
// moves it and it writes its object's position. A position game code sets directly is kept on the mesh: a short move slides
// along the surface up to the first wall, one longer than 2 m counts as a Teleport.
//
// Path requests are queued and searched by the crowd within a bounded effort per
// frame, so a destination takes a frame or more: PathPending() says so meanwhile, and
// a request that fails or reaches only part of the way says so in PathStatus(). A
// destination set again and again (a chase) costs little: one within the polygon the
// path already ends in only moves the path's end, and an agent starts at most four
// new searches a second, the newest destination winning.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavigationService.h"

namespace engine {

class NavMeshAgent : public Component {
public:
    COMPONENT_TYPE("NavMeshAgent")
    ~NavMeshAgent() override;

    // Sets where to walk (snapped to the mesh). False, and nothing changes, when no
    // mesh point lies near it or the agent is not on the mesh.
    //
    // ReachedDestination() is decided at once: true right after this call when the
    // agent already stands within ReachDistance() of the snapped destination, false
    // otherwise until it gets there. With no destination it reads true (an idle agent
    // has nowhere left to go).
    bool SetDestination(const Vec3& target);
    bool HasDestination() const { return _hasDestination; }
    const Vec3& Destination() const { return _destination; }  // snapped
    void ResetDestination();
    bool ReachedDestination() const;

    // The last path request: Pending while queued or searched, then Complete, Partial
    // (the agent walks to the reachable point nearest the destination) or None (failed).
    bool PathPending() const;
    NavPathStatus PathStatus() const;

    // Stopped: the agent keeps its destination but stands (slowing down as it would
    // at the end of a path); clearing it walks on.
    bool IsStopped() const { return _stopped; }
    void SetStopped(bool stopped);
    // Whether the agent moves its object. Off, the object is moved by someone else (a
    // fall, a cutscene) and the agent follows it on the mesh each frame, still
    // steering: Velocity() is then what it would walk at.
    bool AllowMovement() const { return _allowMovement; }
    void SetAllowMovement(bool allow) { _allowMovement = allow; }

    // Metres per second, as the crowd left it after the last step.
    Vec3 Velocity() const;
    float MaxSpeed() const { return _maxSpeed; }
    void SetMaxSpeed(float speed);
    float Acceleration() const { return _acceleration; }
    void SetAcceleration(float acceleration);
    float ReachDistance() const { return _reachDistance; }
    void SetReachDistance(float distance) { _reachDistance = distance < 0 ? 0 : distance; }
    float Radius() const { return _radius; }
    float Height() const { return _height; }

    // Moves the agent and its object to the mesh point nearest `position` at once, no
    // walking; the destination stays and is planned again from there. False (nothing
    // moves) when no mesh point is near.
    bool Teleport(const Vec3& position);
    bool OnMesh() const { return _slot >= 0; }
    // Crossing a link (a climb or drop between a roof and the street): between its
    // ends the agent is over no polygon.
    bool OnLink() const;

    // Fields "Speed" (max speed, m/s), "Acceleration" (m/s²), "ReachDistance" (m),
    // "Radius" and "Height" (m).
    void Read(FieldReader& r) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct nav_detail::NavImpl;
    NavigationService* Service() const;

    float _maxSpeed = 3.5f;
    float _acceleration = 8.0f;
    float _reachDistance = 0.3f;
    float _radius = 0.4f;
    float _height = 2.0f;
    bool _stopped = false;
    bool _allowMovement = true;
    bool _hasDestination = false;
    bool _reachedOnSet = false;
    Vec3 _destination{0};
    Vec3 _written{0};  // the position the agent last gave its transform
    int _slot = -1;    // crowd index while on the mesh
    bool _registered = false;
    bool _requestDeferred = false;  // a search waits for the replanning pace
    double _lastRequest = -1e9;     // crowd clock of the last search asked for
};

}  // namespace engine
