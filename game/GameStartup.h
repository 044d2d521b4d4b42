// A World for the game: its component types registered for content, then the World
// and its services (engine::StartWorld). Executables and tests start here.
#pragma once

#include <memory>

#include "engine/startup/Startup.h"

// Physics layers of the content's characters and pickups (content/templates).
constexpr int kCharacterLayer = 8;  // a character's capsule
constexpr int kLimbLayer = 9;       // its ragdoll's limbs and its helmet
constexpr int kPickupLayer = 10;    // the money it leaves

std::unique_ptr<engine::World> StartGameWorld(const engine::StartOptions& options);
