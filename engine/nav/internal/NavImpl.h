// The Detour objects behind NavigationService and the agents' side of the crowd.
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "engine/nav/NavMeshBuild.h"

namespace engine {
class NavigationService;
class NavMeshAgent;
namespace nav_detail {

struct NavImpl {
    explicit NavImpl(NavigationService& service);
    ~NavImpl();

    NavigationService& service;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;        // every walkable polygon
    dtQueryFilter groundFilter;  // and not off the main ground
    NavTileGrid grid;            // of the installed mesh
    // Agents in the order they were enabled: the order they join a new crowd in.
    std::vector<NavMeshAgent*> agents;
    std::vector<NavMeshAgent*> bySlot;  // crowd index to agent
    bool warnedFull = false;
    double clock = 0;  // seconds of crowd steps, for the replanning pace

    // An agent asks for a new path search at most this often; a destination given
    // sooner is searched for when the time is up (the newest one wins).
    static constexpr double kMinReplanInterval = 0.25;

    void Clear();
    void DetachAll();  // the service goes: agents forget it
    // Replaces the mesh; agents rejoin on it in their order.
    void Install(const NavMeshData& data);
    // Puts each tile in place of the one at its coordinates (empty data: the place
    // stays empty), then classifies the islands again. Returns the links the new tiles
    // hold.
    int ReplaceTiles(const std::vector<NavMeshData::Tile>& tiles);
    // After ReplaceTiles: agents whose polygon went are snapped to the mesh again (or
    // leave it, when no mesh is near, to join once one is); those whose path, target or
    // pending request touched a replaced tile, or whose path was partial, plan again.
    struct AgentFixes {
        std::size_t moved = 0, replanned = 0, off = 0;
    };
    AgentFixes FixAgentsAfterReplace();
    // Nearest polygon within the extents; 0 when none.
    dtPolyRef Nearest(const float* point, const float* extents, float* nearest) const;

    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    bool Join(NavMeshAgent& agent);  // onto the crowd at its object's position
    void Leave(NavMeshAgent& agent);
    bool Place(NavMeshAgent& agent, const float* position);  // teleport on the crowd
    // Hands the agent's destination to the crowd: a move within the polygon already
    // walked to slides the target along its path, anything else asks for a search
    // (paced by kMinReplanInterval unless `now`).
    void RequestTarget(NavMeshAgent& agent, bool now = false);
    void UpdateParams(NavMeshAgent& agent);
    void Step(float dt);
};

}  // namespace nav_detail
}  // namespace engine
