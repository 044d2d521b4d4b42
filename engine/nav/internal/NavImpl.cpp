#include "engine/nav/internal/NavImpl.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationService.h"
#include "engine/nav/internal/NavIslands.h"

namespace engine::nav_detail {

namespace {
constexpr float kSnapExtents[3] = {2, 4, 2};
// A direct move longer than this is a teleport, not a step to slide along the mesh.
constexpr float kTeleportDistance = 2.0f;
constexpr int kQueryNodes = 4096;

// The mesh owns (and frees) its copy of the bytes.
bool AddTileCopy(dtNavMesh& mesh, const std::vector<unsigned char>& data) {
    auto* bytes = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
    if (!bytes) return false;
    std::memcpy(bytes, data.data(), data.size());
    if (dtStatusFailed(mesh.addTile(bytes, static_cast<int>(data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(bytes);
        return false;
    }
    return true;
}
}  // namespace

NavImpl::NavImpl(NavigationService& s) : service(s) {
    filter.setIncludeFlags(kNavFlagWalk);
    filter.setExcludeFlags(0);
    groundFilter.setIncludeFlags(kNavFlagWalk);
    groundFilter.setExcludeFlags(kNavFlagRoof);
}

NavImpl::~NavImpl() { Clear(); }

void NavImpl::Clear() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    crowd = nullptr, query = nullptr, mesh = nullptr;
    for (NavMeshAgent* a : agents) a->_slot = -1;
    bySlot.clear();
}

void NavImpl::DetachAll() {
    Clear();
    for (NavMeshAgent* a : agents) a->_registered = false;
    agents.clear();
}

void NavImpl::Install(const NavMeshData& data) {
    Clear();
    if (data.Empty()) return;
    mesh = dtAllocNavMesh();
    grid = data.grid;
    dtNavMeshParams params{};
    std::copy(grid.min, grid.min + 3, params.orig);
    params.tileWidth = params.tileHeight = grid.tileWidth;
    params.maxTiles = grid.MaxTiles();
    params.maxPolys = grid.maxPolys;
    bool ok = mesh && dtStatusSucceed(mesh->init(&params));
    for (const auto& t : data.tiles) {
        if (!ok) break;
        ok = AddTileCopy(*mesh, t.data);
    }
    query = dtAllocNavMeshQuery();
    ok = ok && query && dtStatusSucceed(query->init(mesh, kQueryNodes));
    const NavSettings& s = service.Settings();
    crowd = dtAllocCrowd();
    ok = ok && crowd && crowd->init(std::max(1, s.maxAgents), s.maxAgentRadius, mesh);
    if (!ok) {
        Log::Error("navigation mesh: could not install the built tiles; navigation is off");
        Clear();
        return;
    }
    // One avoidance setting for every agent: a medium sampling that stays cheap at
    // hundreds of agents.
    dtObstacleAvoidanceParams avoid;
    std::memcpy(&avoid, crowd->getObstacleAvoidanceParams(0), sizeof avoid);
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    bySlot.assign(crowd->getAgentCount(), nullptr);
    warnedFull = false;
    for (NavMeshAgent* a : agents) Join(*a);
}

int NavImpl::ReplaceTiles(const std::vector<NavMeshData::Tile>& tiles) {
    if (!mesh) return 0;
    int links = 0;
    // One at a time: the removed tile's slot is the next one taken, so a replaced tile
    // keeps its slot.
    for (const NavMeshData::Tile& t : tiles) {
        if (const dtTileRef old = mesh->getTileRefAt(t.x, t.z, 0)) mesh->removeTile(old, nullptr, nullptr);
        if (t.data.empty()) continue;
        if (!AddTileCopy(*mesh, t.data)) {
            Log::Error(Str("navigation mesh: could not add rebuilt tile ", t.x, ",", t.z, "; it stays empty"));
            continue;
        }
        links += mesh->getTileAt(t.x, t.z, 0)->header->offMeshConCount;
    }
    ClassifyIslands(*mesh);
    return links;
}

NavImpl::AgentFixes NavImpl::FixAgentsAfterReplace() {
    AgentFixes fixes;
    if (!crowd) return fixes;
    auto valid = [this](dtPolyRef ref) { return mesh->isValidPolyRef(ref); };
    for (NavMeshAgent* a : agents) {
        if (a->_slot < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a->_slot);
        const dtPathCorridor& path = ag->corridor;
        bool replan = ag->partial || ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                      ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                      ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH ||
                      (ag->targetState == DT_CROWDAGENT_TARGET_VALID && !valid(ag->targetRef));
        for (int i = 0; i < path.getPathCount() && !replan; ++i) replan = !valid(path.getPath()[i]);
        if (!valid(path.getFirstPoly())) {
            float p[3];
            const dtPolyRef ref = Nearest(ag->npos, kSnapExtents, p);
            if (!ref) {
                Leave(*a);
                ++fixes.off;
                continue;
            }
            // Where the crowd puts a new agent, keeping its slot, speed and heading.
            ag->corridor.reset(ref, p);
            dtVcopy(ag->npos, p);
            if (ag->state == DT_CROWDAGENT_STATE_INVALID) ag->state = DT_CROWDAGENT_STATE_WALKING;
            if (a->_allowMovement) {
                const Vec3 at(p[0], p[1], p[2]);
                a->Object().GetTransform().SetPosition(at);
                a->_written = at;
            }
            ++fixes.moved;
            replan = true;
        }
        if (!replan) continue;
        ag->boundary.reset();  // its walls are read again from the new tiles
        if (!a->_hasDestination) continue;
        // The destination may stand in something new now: snap it again, as a new mesh does.
        float dest[3];
        if (Nearest(&a->_destination.x, kSnapExtents, dest)) a->_destination = Vec3(dest[0], dest[1], dest[2]);
        RequestTarget(*a);
        ++fixes.replanned;
    }
    return fixes;
}

dtPolyRef NavImpl::Nearest(const float* point, const float* extents, float* nearest) const {
    if (!query) return 0;
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(point, extents, &filter, &ref, nearest))) return 0;
    return ref;
}

void NavImpl::AddAgent(NavMeshAgent& agent) {
    if (agent._registered) return;
    agent._registered = true;
    agents.push_back(&agent);
    Join(agent);
}

void NavImpl::RemoveAgent(NavMeshAgent& agent) {
    if (!agent._registered) return;
    Leave(agent);
    agent._registered = false;
    agents.erase(std::find(agents.begin(), agents.end(), &agent));
}

static dtCrowdAgentParams ParamsOf(const NavMeshAgent& a) {
    dtCrowdAgentParams p{};
    p.radius = a.Radius();
    p.height = a.Height();
    p.maxAcceleration = a.Acceleration();
    p.maxSpeed = a.MaxSpeed();
    p.collisionQueryRange = a.Radius() * 12;
    p.pathOptimizationRange = a.Radius() * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    return p;
}

bool NavImpl::Join(NavMeshAgent& agent) {
    if (!crowd || agent._slot >= 0) return agent._slot >= 0;
    const Vec3 pos = agent.Object().GetTransform().Position();
    float snapped[3];
    if (!Nearest(&pos.x, kSnapExtents, snapped)) return false;
    const dtCrowdAgentParams params = ParamsOf(agent);
    const int slot = crowd->addAgent(snapped, &params);
    if (slot < 0) {
        if (!warnedFull) Log::Warning(Str("navigation: the crowd is full (", crowd->getAgentCount(), " agents)"));
        warnedFull = true;
        return false;
    }
    agent._slot = slot;
    bySlot[slot] = &agent;
    const Vec3 at(snapped[0], snapped[1], snapped[2]);
    if (agent._allowMovement) agent.Object().GetTransform().SetPosition(at);
    agent._written = at;
    if (agent._hasDestination) {
        // The destination was snapped to the old mesh; snap it again.
        float dest[3];
        if (Nearest(&agent._destination.x, kSnapExtents, dest)) agent._destination = Vec3(dest[0], dest[1], dest[2]);
        RequestTarget(agent);
    }
    return true;
}

void NavImpl::Leave(NavMeshAgent& agent) {
    if (agent._slot < 0) return;
    if (crowd) crowd->removeAgent(agent._slot);
    bySlot[agent._slot] = nullptr;
    agent._slot = -1;
}

bool NavImpl::Place(NavMeshAgent& agent, const float* position) {
    float p[3];
    const dtPolyRef ref = Nearest(position, kSnapExtents, p);
    if (!ref || agent._slot < 0) return false;
    dtCrowdAgent* ag = crowd->getEditableAgent(agent._slot);
    // What dtCrowd::addAgent does for a fresh agent, in place, so the agent keeps
    // its index (and so its order in the crowd's update).
    ag->corridor.reset(ref, p);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->vel, 0, 0, 0);
    dtVcopy(ag->npos, p);
    ag->desiredSpeed = 0;
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    if (agent._hasDestination) RequestTarget(agent);
    return true;
}

void NavImpl::RequestTarget(NavMeshAgent& agent, bool now) {
    if (agent._slot < 0) return;
    agent._requestDeferred = false;
    if (!agent._hasDestination || agent._stopped) {
        crowd->resetMoveTarget(agent._slot);
        return;
    }
    float dest[3];
    const dtPolyRef ref = Nearest(&agent._destination.x, kSnapExtents, dest);
    if (!ref) {
        crowd->resetMoveTarget(agent._slot);
        return;
    }
    dtCrowdAgent* ag = crowd->getEditableAgent(agent._slot);
    // Chasing a moving point gives a new destination every frame; within the
    // polygon being walked to, the path stays and only its end moves.
    if (ref == ag->targetRef && ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->partial) {
        ag->corridor.moveTargetPosition(dest, query, &filter);
        dtVcopy(ag->targetPos, dest);
        return;
    }
    const bool searching = ag->targetState != DT_CROWDAGENT_TARGET_NONE && ag->targetState != DT_CROWDAGENT_TARGET_FAILED;
    if (!now && searching && clock - agent._lastRequest < kMinReplanInterval) {
        agent._requestDeferred = true;
        return;
    }
    crowd->requestMoveTarget(agent._slot, ref, dest);
    agent._lastRequest = clock;
}

void NavImpl::UpdateParams(NavMeshAgent& agent) {
    if (agent._slot < 0) return;
    const dtCrowdAgentParams params = ParamsOf(agent);
    crowd->updateAgentParameters(agent._slot, &params);
}

void NavImpl::Step(float dt) {
    clock += dt;
    for (NavMeshAgent* a : agents)
        if (a->_requestDeferred && a->_slot >= 0 && clock - a->_lastRequest >= kMinReplanInterval)
            RequestTarget(*a, true);
    // Agents off the mesh try to join (a bigger mesh, or they came down onto it). A
    // join moves no other agent, so walking the list as it is is safe.
    for (NavMeshAgent* a : agents)
        if (a->_slot < 0) Join(*a);
    // Positions game code set directly since the last step.
    for (NavMeshAgent* a : agents) {
        if (a->_slot < 0) continue;
        const Vec3 pos = a->Object().GetTransform().Position();
        if (pos == a->_written) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a->_slot);
        const Vec3 from(ag->npos[0], ag->npos[1], ag->npos[2]);
        if (glm::length(pos - from) > kTeleportDistance) {
            if (!Place(*a, &pos.x)) continue;
        } else {
            ag->corridor.movePosition(&pos.x, query, &filter);
            dtVcopy(ag->npos, ag->corridor.getPos());
        }
        const Vec3 on(ag->npos[0], ag->npos[1], ag->npos[2]);
        if (a->_allowMovement) a->Object().GetTransform().SetPosition(on);
        a->_written = a->_allowMovement ? on : pos;
    }
    // Sampled avoidance only steers round other agents (the corridor keeps walls
    // away), and it is the dearest part of a step: only agents that had neighbours
    // last step sample.
    for (NavMeshAgent* a : agents) {
        if (a->_slot < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a->_slot);
        if (ag->nneis > 0)
            ag->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        else
            ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
    }
    crowd->update(dt, nullptr);
    for (NavMeshAgent* a : agents) {
        if (a->_slot < 0 || !a->_allowMovement) continue;
        const float* p = crowd->getAgent(a->_slot)->npos;
        const Vec3 at(p[0], p[1], p[2]);
        a->Object().GetTransform().SetPosition(at);
        a->_written = at;
    }
}

}  // namespace engine::nav_detail
