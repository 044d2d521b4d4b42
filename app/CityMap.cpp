/*
 * Draws the loaded town from straight above into the World's sprite atlas, for the running game's
 * minimap or for a PNG on disk. Both routes meet in AddCityMap, which gives the engine's top-down
 * drawing a fixed name, centre and width together with the filter from CityMapOptions, so they
 * differ only in pixel size and in where the result goes. The scene must be loaded first, because
 * the picture shows the objects the World holds at that moment.
 */
#include "app/CityMap.h"

#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/core/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/ui/SpriteAtlas.h"
#include "game/GameStartup.h"
#include "game/core/PlaneController.h"
#include "game/core/RedZoneView.h"
#include "game/items/BoxController.h"
#include "game/items/HealthBoxController.h"
#include "game/items/ItemMarker.h"
#include "game/items/WeaponItem.h"
#include "game/ui/MinimapController.h"
#include "game/weapons/WeaponController.h"

namespace {

// What comes and goes during a match, or is not the town: not on its map.
bool PartOfTheTown(const engine::MeshRenderer& mr) {
    const engine::SceneObject& o = mr.Object();
    // The search goes up through the parents, so a mesh nested deep inside a weapon or a box is
    // left out along with its root.
    return !o.GetComponentInParent<WeaponItem>() && !o.GetComponentInParent<WeaponController>() &&
           !o.GetComponentInParent<BoxController>() && !o.GetComponentInParent<HealthBoxController>() &&
           !o.GetComponentInParent<ItemMarker>() && !o.GetComponentInParent<PlaneController>() &&
           !o.GetComponentInParent<RedZoneView>();
}

}  // namespace

engine::MapPictureOptions CityMapOptions(const engine::World& world) {
    engine::MapPictureOptions o;
    // One bit per layer: layer 3, for example, would set 1 << 3 = 8. Without content or a
    // Character template, only these two bits are set.
    o.hiddenLayers = (1u << kLimbLayer) | (1u << kPickupLayer);
    // The characters' own layer is the one their template's root is given.
    if (const engine::ContentLibrary* content = world.Content())
        if (const auto* character = content->FindTemplate("Character"))
            o.hiddenLayers |= 1u << character->recipe.layer;
    // Works beside the layer mask: the mask drops whole layers, and this test picks out meshes by
    // the components above them.
    o.include = PartOfTheTown;
    return o;
}

bool AddCityMap(engine::World& world, engine::Renderer& renderer, int pixels, std::string& error) {
    return engine::AddTopDownPicture(world, renderer, kCityMapPicture, engine::Vec3(0), kCityMapWidth, pixels, error,
                                     CityMapOptions(world));
}

bool AddCityMapForMinimap(engine::World& world, engine::Renderer& renderer) {
    // Leaves before anything is drawn, so false here can simply mean that the scene has no
    // minimap.
    if (!world.FindObjectOfType<UI::MiniMap::MinimapController>(true)) return false;
    std::string error;
    return AddCityMap(world, renderer, kCityMapPixels, error);  // a failure is logged there
}

bool WriteCityMap(const std::string& contentDir, const std::string& scene, std::uint64_t seed, int pixels,
                  const std::string& file, std::string& error) {
    // The window comes first because the renderer needs its GL context. Locals are destroyed in
    // reverse order, so the renderer goes before the world it refers to, and the window goes last.
    auto window = engine::Window::Create(
        {.title = "city map", .width = 64, .height = 64, .vsync = false, .resizable = false, .hidden = true}, error);
    if (!window) return false;
    engine::StartOptions options;
    options.world.seed = seed;
    options.world.contentDir = contentDir;
    std::unique_ptr<engine::World> world = StartGameWorld(options);
    // Broken content still yields a World, so it has to be asked before a scene is loaded from it.
    if (!world->ContentFailure().empty()) {
        error = "the content is broken (see above)";
        return false;
    }
    if (!world->LoadSceneNow(scene)) {
        error = "the scene '" + scene + "' could not be loaded";
        return false;
    }
    engine::Renderer renderer(*world, window->IsGles());
    // The clock runs around AddCityMap alone, which keeps window creation and scene loading out of
    // the printed time.
    const auto started = std::chrono::steady_clock::now();
    if (!AddCityMap(*world, renderer, pixels, error)) return false;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const engine::RgbaImage* picture = engine::SpriteAtlas::Of(*world).Picture(kCityMapPicture);
    // Four bytes a pixel in rows without padding: a picture 1024 pixels wide has a stride of 4096
    // bytes. stbi_write_png returns 0 on failure.
    if (!picture || !stbi_write_png(file.c_str(), picture->width, picture->height, 4, picture->rgba.data(),
                                    picture->width * 4)) {
        error = "cannot write '" + file + "'";
        return false;
    }
    std::printf("%s: %d x %d map of %s, drawn in %.1f ms (%s)\n", file.c_str(), picture->width, picture->height,
                scene.c_str(), ms, window->GlVersion().c_str());
    return true;
}
