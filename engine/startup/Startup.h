// The one way a World starts: every executable, benchmark and the test fixture make
// their World here, so which services exist, in which order they run in the frame and
// in which order they go at teardown is written once.
//
// Services, in the order they are added (and so run within each frame phase):
//   input      Input          keys, pointers, joystick axes (fed by the platform or a test)
//   tweens     TweenManager   always
//   ui         UiSystem       widget layout and buttons (needs input to press them)
//   physics    PhysicsWorld   bodies, triggers, queries
//   navigation NavigationService  the scene's navigation mesh, built at every scene
//                              load, and the crowd that moves the agents
//   preferences PreferenceStore  the saved key-values, on a folder the options name
//   utc clock  UtcClock       always (tests set it)
//   http       HttpClient     requests polled each frame, when the options ask for it
// The World owns them. Teardown: every object first (destroy hooks may still call any
// service), then the services newest first: http (requests in flight are dropped),
// utc clock, preferences (unsaved changes are written), navigation, physics, ui,
// tweens, input.
// Frame systems that need a display (the renderer) are added by the windowed game
// after this, with World::EmplaceService.
#pragma once

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/nav/NavigationService.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/HttpClient.h"

namespace engine {

struct StartOptions {
    WorldConfig world;
    bool input = false;
    bool ui = false;
    bool physics = true;
    PhysicsSettings physicsSettings;
    bool navigation = true;
    NavSettings navigationSettings;
    // The preference store's folder (the app passes DataFolder()); empty: no store.
    std::string preferencesFolder;
    // Outgoing HTTP (the window and the whole-game flow; not plain headless matches).
    bool http = false;
    HttpClientSettings httpSettings;
};

// A new World with the services the options ask for; it is the current World.
std::unique_ptr<World> StartWorld(const StartOptions& options);

}  // namespace engine
