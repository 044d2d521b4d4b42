// How an object's static colliders count for the navigation mesh.
//
// Static geometry is every enabled, non-trigger collider with no Rigidbody on its
// object or an ancestor; kinematic bodies move (doors, lifts, characters), so they
// never count. Without a modifier a static collider is walkable: its upward faces
// become mesh where the slope allows. An obstacle blocks the mesh (agents go around
// it, nothing is walkable on top of it); an ignored one is left out entirely. The
// modifier of the nearest object up the hierarchy applies, so one on a building's
// root covers its parts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class NavArea : std::uint8_t { Walkable, Obstacle, Ignored };
bool ParseEnum(std::string_view name, NavArea& out);
std::vector<std::string_view> EnumNames(NavArea);

class NavMeshModifier : public Component {
public:
    COMPONENT_TYPE("NavMeshModifier")
    NavArea Area() const { return _area; }
    void SetArea(NavArea area) { _area = area; }
    // Field "Area": "Walkable", "Obstacle" or "Ignored". Read when a mesh is built:
    // changing it later takes effect at the next build.
    void Read(FieldReader& r) override;

private:
    NavArea _area = NavArea::Walkable;
};

// A box that only the navigation mesh sees: an obstacle where something will stand
// later (a crate put at a socket in the match), so the mesh is built round it once,
// with the level, instead of cut again while the match runs. Nothing collides with it.
class NavMeshObstacle : public Component {
public:
    COMPONENT_TYPE("NavMeshObstacle")
    Vec3 Center{0};  // in the object's space
    Vec3 Size{1};
    // Fields "Center" and "Size". Read when a mesh is built.
    void Read(FieldReader& r) override;
};

// Registers NavMeshModifier, NavMeshObstacle and NavMeshAgent for content files.
void RegisterNavComponents();

}  // namespace engine
