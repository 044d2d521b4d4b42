/*
 * Turns a StartOptions into a running World by adding its services one statement at a time, so the
 * order of the statements is itself behaviour.
 */
#include "engine/startup/Startup.h"

#include "engine/input/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UtcClock.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiSystem.h"

namespace engine {

std::unique_ptr<World> StartWorld(const StartOptions& options) {
    auto world = std::make_unique<World>(options.world);
    if (options.input) world->EmplaceService<Input>();
    world->EmplaceService<TweenManager>();
    if (options.ui) world->EmplaceService<UiSystem>();
    // Physics and navigation take the world itself as well as their settings, so the World must be
    // constructed before either of them.
    if (options.physics) world->EmplaceService<PhysicsWorld>(*world, options.physicsSettings);
    if (options.navigation) world->EmplaceService<NavigationService>(*world, options.navigationSettings);
    if (!options.preferencesFolder.empty()) world->EmplaceService<PreferenceStore>(options.preferencesFolder);
    world->EmplaceService<UtcClock>();
    if (options.http) world->EmplaceService<HttpClient>(options.httpSettings);
    return world;
}

}  // namespace engine
