#include "game/GameStartup.h"

#include "game/GameComponents.h"
#include "game/weapons/WeaponPictures.h"

std::unique_ptr<engine::World> StartGameWorld(const engine::StartOptions& options) {
    // Before the World: it reads the content's templates as it is made.
    RegisterGameComponents();
    std::unique_ptr<engine::World> world = engine::StartWorld(options);
    // Names only: pictures are drawn when first shown.
    InstallWeaponPictures(*world);
    return world;
}
