#include "game/GameStartup.h"

#include "engine/physics/PhysicsWorld.h"
#include "game/GameComponents.h"
#include "game/ui/HudPictures.h"
#include "game/weapons/WeaponPictures.h"

std::unique_ptr<engine::World> StartGameWorld(const engine::StartOptions& options) {
    // Before the World: it reads the content's templates as it is made.
    RegisterGameComponents();
    std::unique_ptr<engine::World> world = engine::StartWorld(options);
    // Names only: pictures are drawn when first shown.
    InstallWeaponPictures(*world);
    InstallHudPictures(*world);
    // Pickups answer to characters' capsules only: kept apart from the limbs, a coin
    // beside the body it fell from makes no pairs with it.
    if (auto* physics = world->GetService<engine::PhysicsWorld>()) {
        physics->SetLayerCollision(kPickupLayer, kLimbLayer, false);
        physics->SetLayerCollision(kPickupLayer, kDummyLimbLayer, false);
        physics->SetLayerCollision(kCharacterLayer, kDummyLimbLayer, false);
    }
    return world;
}
