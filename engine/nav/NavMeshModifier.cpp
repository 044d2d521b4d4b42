/*
 * Gives the navigation components their content-file side: it reads their fields, turns area names
 * into values, lists those names, and registers the types, the agent's included, under their type
 * names.
 */
#include "engine/nav/NavMeshModifier.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldReader.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {

// An unknown name returns false and leaves `out` as it was. Case counts: "walkable" is unknown.
bool ParseEnum(std::string_view name, NavArea& out) {
    if (name == "Walkable") out = NavArea::Walkable;
    else if (name == "Obstacle") out = NavArea::Obstacle;
    else if (name == "Ignored") out = NavArea::Ignored;
    else return false;
    return true;
}

std::vector<std::string_view> EnumNames(NavArea) { return {"Walkable", "Obstacle", "Ignored"}; }

void NavMeshModifier::Read(FieldReader& r) { r.Field("Area", _area); }

void NavMeshObstacle::Read(FieldReader& r) {
    r.Field("Center", Center);
    r.Field("Size", Size);
}

void RegisterNavComponents() {
    ComponentRegistry::Register<NavMeshModifier>(NavMeshModifier::kTypeName);
    ComponentRegistry::Register<NavMeshObstacle>(NavMeshObstacle::kTypeName);
    ComponentRegistry::Register<NavMeshAgent>(NavMeshAgent::kTypeName);
}

}  // namespace engine
