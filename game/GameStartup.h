// A World for the game: its component types registered for content, then the World
// and its services (engine::StartWorld). Executables and tests start here.
#pragma once

#include <memory>

#include "engine/startup/Startup.h"

std::unique_ptr<engine::World> StartGameWorld(const engine::StartOptions& options);
