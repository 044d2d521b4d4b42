#include "engine/render/MapPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/SpriteAtlas.h"

namespace engine {

namespace {
constexpr int kMinPixels = 16;
constexpr int kMaxPixels = 4092;  // the atlas's widest, less its padding

// Lighter and less saturated: a map under the interface's icons, not a photograph.
void MapLook(RgbaImage& image, float lighten, float flatten) {
    lighten = std::clamp(lighten, 0.0f, 1.0f);
    flatten = std::clamp(flatten, 0.0f, 1.0f);
    // Each channel lightened through a table; then a share of the pixel's grey in place
    // of its colour, in fixed point (weights out of 1024).
    float lifted[256];
    for (int v = 0; v < 256; ++v) lifted[v] = static_cast<float>(v) + (255.0f - static_cast<float>(v)) * lighten;
    const float keep = 1 - flatten;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        std::uint8_t* p = &image.rgba[i];
        const float r = lifted[p[0]], g = lifted[p[1]], b = lifted[p[2]];
        const float grey = (0.299f * r + 0.587f * g + 0.114f * b) * flatten;
        p[0] = static_cast<std::uint8_t>(std::min(r * keep + grey + 0.5f, 255.0f));
        p[1] = static_cast<std::uint8_t>(std::min(g * keep + grey + 0.5f, 255.0f));
        p[2] = static_cast<std::uint8_t>(std::min(b * keep + grey + 0.5f, 255.0f));
        p[3] = 255;  // see-through meshes blended over the ground leave alpha below one
    }
}
}  // namespace

RgbaImage DrawTopDownPicture(Renderer& renderer, const Vec3& centre, float widthMetres, int pixels,
                             const MapPictureOptions& options, std::string& error) {
    if (pixels < kMinPixels || pixels > kMaxPixels) {
        error = Str("a map picture is ", kMinPixels, " to ", kMaxPixels, " pixels a side, not ", pixels);
        return {};
    }
    if (!(widthMetres > 0) || !(options.ceiling > 0) || !(options.depth > 0)) {
        error = "a map picture needs a positive width, ceiling and depth";
        return {};
    }
    RenderTarget target(pixels, pixels);
    if (!target.Valid()) {
        error = Str("the GL could not make a ", pixels, " x ", pixels, " target for a map picture");
        return {};
    }
    // Straight down from the ceiling: pitched a quarter turn, the camera's up is +z
    // (north at the top) and its right stays +x.
    CameraView view;
    view.position = centre + Vec3(0, options.ceiling, 0);
    view.rotation = QuatFromEuler({90, 0, 0});
    view.orthographicSize = widthMetres / 2;
    view.nearClip = std::min(0.05f, options.ceiling / 2);
    view.farClip = options.ceiling + options.depth;
    view.width = view.height = pixels;

    ViewRenderOptions drawing;
    drawing.effects = false;
    drawing.fog = false;
    drawing.sky = false;
    drawing.shadows = options.shadows;
    drawing.background = options.background;
    drawing.hiddenLayers = options.hiddenLayers;
    // Above the ceiling it is out of view, and its shadow stays out of the picture too.
    const float top = view.position.y;
    drawing.include = [top, &options](const MeshRenderer& mr) {
        return mr.GetTransform().Position().y <= top && (!options.include || options.include(mr));
    };
    renderer.RenderViewTo(target, view, drawing);

    // GL rows come bottom-up (south first); the atlas's run from the top.
    const Image read = target.Read();
    RgbaImage picture(read.width, read.height);
    const std::size_t row = static_cast<std::size_t>(read.width) * 4;
    for (int y = 0; y < read.height; ++y)
        std::memcpy(picture.At(0, y), &read.rgba[static_cast<std::size_t>(read.height - 1 - y) * row], row);
    MapLook(picture, options.lighten, options.flatten);
    return picture;
}

bool AddTopDownPicture(World& world, Renderer& renderer, std::string name, const Vec3& centre, float widthMetres,
                       int pixels, std::string& error, const MapPictureOptions& options) {
    SpriteAtlas& atlas = SpriteAtlas::Of(world);
    RgbaImage picture = DrawTopDownPicture(renderer, centre, widthMetres, pixels, options, error);
    if (picture.Empty()) {
        atlas.Remove(name);
        Log::Error(Str("Map picture '", name, "': ", error));
        return false;
    }
    // Drawn once per registration: the pixels move into the atlas's entry, not copied.
    auto held = std::make_shared<RgbaImage>(std::move(picture));
    atlas.Add(name, [held] { return std::move(*held); });
    if (!atlas.Find(name)) {
        atlas.Remove(name);
        error = Str("the sprite atlas has no room for a ", pixels, "-pixel map picture");
        Log::Error(Str("Map picture '", name, "': ", error));
        return false;
    }
    return true;
}

}  // namespace engine
