// Hand-made scenes for the navigation tests: a world started the game's way with the
// navigation service (cache off unless a folder is given) and boxes on a ground.
#pragma once

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshModifier.h"
#include "engine/nav/NavigationService.h"
#include "engine/physics/Collider.h"
#include "game/GameStartup.h"
#include "tests/support/TestWorld.h"

namespace nav_test {

// Settings that keep the tests out of the user's cache folder.
inline engine::NavSettings NoCache() {
    engine::NavSettings s;
    s.useCache = false;
    return s;
}

// The same, with no links from roofs: a roof is then an island of its own.
inline engine::NavSettings NoRoofLinks() {
    engine::NavSettings s = NoCache();
    s.build.roofLinks = false;
    return s;
}

inline std::unique_ptr<engine::World> NavWorld(engine::NavSettings settings = NoCache(), bool withContent = false) {
    engine::StartOptions o;
    o.world.contentDir = withContent ? testing_support::ContentDir() : std::string();
    o.physics = false;
    o.navigationSettings = std::move(settings);
    return StartGameWorld(o);
}

// A box of `size` whose bottom centre stands at `base`.
inline engine::SceneObject* Box(engine::World& w, const std::string& name, const engine::Vec3& base,
                                const engine::Vec3& size) {
    engine::SceneObject* o = w.CreateObject(name);
    o->GetTransform().SetPosition(base + engine::Vec3(0, size.y * 0.5f, 0));
    o->AddComponent<engine::BoxCollider>()->SetSize(size);
    return o;
}

// The same box, blocking the mesh: agents go round it and nothing walks on it.
inline engine::SceneObject* Obstacle(engine::World& w, const std::string& name, const engine::Vec3& base,
                                     const engine::Vec3& size) {
    engine::SceneObject* o = Box(w, name, base, size);
    o->AddComponent<engine::NavMeshModifier>()->SetArea(engine::NavArea::Obstacle);
    return o;
}

// A 60 x 60 m ground whose top is y = 0.
inline engine::SceneObject* Ground(engine::World& w, float side = 60) {
    return Box(w, "Ground", engine::Vec3(0, -1, 0), engine::Vec3(side, 1, side));
}

inline engine::NavigationService& Nav(engine::World& w) { return *w.GetService<engine::NavigationService>(); }

}  // namespace nav_test
