#include "game/GameStartup.h"

#include "game/GameComponents.h"

std::unique_ptr<engine::World> StartGameWorld(const engine::StartOptions& options) {
    // Before the World: it reads the content's templates as it is made.
    RegisterGameComponents();
    return engine::StartWorld(options);
}
