/*
 * Gives game code a handle on one agent of the service's crowd. The component keeps the settings
 * and wishes (speed, destination, stopped) and passes changes to NavImpl, while queries read the
 * live crowd agent through `_slot`. A negative slot means the agent is off the mesh, so it must be
 * ruled out before getAgent is called. Setters write their fields before notifying NavImpl, which
 * is handed only the agent itself.
 */
#include "engine/nav/NavMeshAgent.h"

#include <cmath>

#include "engine/core/FieldReader.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/internal/NavImpl.h"

namespace engine {

namespace {
// How far Nearest may look from a requested destination along x, y and z; the vertical reach is
// twice the sideways one.
constexpr float kSnapExtents[3] = {2, 4, 2};
}

NavMeshAgent::~NavMeshAgent() {
    // Normally gone at OnDisable; a service that outlives a never-disabled agent must
    // not keep its pointer.
    if (_registered)
        if (NavigationService* s = Service()) s->_impl->RemoveAgent(*this);
}

NavigationService* NavMeshAgent::Service() const { return GetWorld().GetService<NavigationService>(); }

void NavMeshAgent::Read(FieldReader& r) {
    r.Field("Speed", _maxSpeed);
    r.Field("Acceleration", _acceleration);
    r.Field("ReachDistance", _reachDistance);
    r.Field("Radius", _radius);
    r.Field("Height", _height);
}

void NavMeshAgent::OnEnable() {
    if (NavigationService* s = Service()) s->_impl->AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
    if (NavigationService* s = Service()) s->_impl->RemoveAgent(*this);
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
    NavigationService* s = Service();
    if (!s || _slot < 0) return false;
    // Snaps into a local first, so a failed search leaves the previous destination in force.
    float snapped[3];
    if (!s->_impl->Nearest(&target.x, kSnapExtents, snapped)) return false;
    _destination = Vec3(snapped[0], snapped[1], snapped[2]);
    _hasDestination = true;
    s->_impl->RequestTarget(*this);
    return true;
}

void NavMeshAgent::ResetDestination() {
    // Only the flag is cleared; `_destination` keeps its old value, so it means something only
    // while the flag is set.
    _hasDestination = false;
    if (NavigationService* s = Service()) s->_impl->RequestTarget(*this);
}

bool NavMeshAgent::ReachedDestination() const {
    if (!_hasDestination) return true;
    NavigationService* s = Service();
    if (!s || _slot < 0) return false;
    const float* p = s->_impl->crowd->getAgent(_slot)->npos;
    const float dx = p[0] - _destination.x, dz = p[2] - _destination.z;
    // Sideways distance and height are judged apart. With the defaults, an agent 0.2 m aside and
    // 1.5 m below has arrived (0.2 <= 0.3, 1.5 < 2), but one 3 m below, on another floor, has not.
    return std::sqrt(dx * dx + dz * dz) <= _reachDistance && std::fabs(p[1] - _destination.y) < _height;
}

bool NavMeshAgent::PathPending() const {
    NavigationService* s = Service();
    if (!s || _slot < 0 || !_hasDestination || _stopped) return false;
    // A deferred search has yet to be asked of the crowd, so the crowd's own state cannot be
    // relied on to show it.
    if (_requestDeferred) return true;
    const unsigned char state = s->_impl->crowd->getAgent(_slot)->targetState;
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::OnLink() const {
    NavigationService* s = Service();
    return s && _slot >= 0 && s->_impl->crowd->getAgent(_slot)->state == DT_CROWDAGENT_STATE_OFFMESH;
}

NavPathStatus NavMeshAgent::PathStatus() const {
    NavigationService* s = Service();
    if (!s || _slot < 0 || !_hasDestination) return NavPathStatus::None;
    const dtCrowdAgent* ag = s->_impl->crowd->getAgent(_slot);
    // None also covers a search still under way; ask PathPending() to tell that from a failure.
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return NavPathStatus::None;
    return ag->partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

void NavMeshAgent::SetStopped(bool stopped) {
    // Setting the same value again must not cause another target request.
    if (_stopped == stopped) return;
    _stopped = stopped;
    if (NavigationService* s = Service()) s->_impl->RequestTarget(*this);
}

Vec3 NavMeshAgent::Velocity() const {
    NavigationService* s = Service();
    if (!s || _slot < 0) return Vec3(0);
    const float* v = s->_impl->crowd->getAgent(_slot)->vel;
    return Vec3(v[0], v[1], v[2]);
}

void NavMeshAgent::SetMaxSpeed(float speed) {
    // Negative speeds become 0, and the crowd's copy is then refreshed.
    _maxSpeed = speed < 0 ? 0 : speed;
    if (NavigationService* s = Service()) s->_impl->UpdateParams(*this);
}

void NavMeshAgent::SetAcceleration(float acceleration) {
    _acceleration = acceleration < 0 ? 0 : acceleration;
    if (NavigationService* s = Service()) s->_impl->UpdateParams(*this);
}

bool NavMeshAgent::Teleport(const Vec3& position) {
    NavigationService* s = Service();
    if (!s || _slot < 0) return false;
    if (!s->_impl->Place(*this, &position.x)) return false;
    // Reads back where the crowd put the agent, so the object lands on the snapped point and not
    // on the one asked for. `_written` must get the same value as the transform, since it records
    // the last position the agent gave it.
    const float* p = s->_impl->crowd->getAgent(_slot)->npos;
    const Vec3 at(p[0], p[1], p[2]);
    Object().GetTransform().SetPosition(at);
    _written = at;
    return true;
}

}  // namespace engine
