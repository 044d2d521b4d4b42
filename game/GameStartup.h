// A World for the game: its component types registered for content, then the World
// and its services (engine::StartWorld). Executables and tests start here.
#pragma once

#include <memory>

#include "engine/startup/Startup.h"

// Physics layers of the content's characters (content/templates/characters.json).
constexpr int kCharacterLayer = 8;  // a character's main capsule
constexpr int kLimbLayer = 9;     // a ragdoll's limbs and the helmet
constexpr int kPickupLayer = 10;  // the money a character leaves
constexpr int kDummyLimbLayer = 11;  // a training target's limbs: clear of its own capsule, so a push moves it

std::unique_ptr<engine::World> StartGameWorld(const engine::StartOptions& options);
