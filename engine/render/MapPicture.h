// A picture of the world seen straight down (a map), drawn by the renderer through an
// orthographic view and kept in the World's sprite atlas like any other picture.
//
// Orientation: the picture's top edge is world +z (north) and its right edge world +x
// (east). A UI rect showing it therefore maps world (x, z) to screen (x, y) (y up),
// the picture's centre being `centre`: world (x, z) lies at the fraction
// ((x - centre.x) / width + 0.5, (z - centre.z) / width + 0.5) of the rect from its
// bottom-left corner. Needs the renderer's GL context, like the renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/RgbaImage.h"

namespace engine {

class MeshRenderer;
class Renderer;
class World;

struct MapPictureOptions {
    // Metres above `centre` where the view starts: anything higher (a plane overhead)
    // is not in the picture. And how far below it the view reaches.
    float ceiling = 60;   // [Limit: > 0]
    float depth = 30;     // [Limit: > 0]
    bool shadows = true;  // the sun's, as the scene's light casts them: buildings read taller
    // Where nothing is drawn: under the world's edge.
    Color background{0.28f, 0.31f, 0.27f, 1};
    // Meshes on these layers (or under a parent on one) are left out, and those for
    // which `include` says false: characters, pickups, anything that moves.
    std::uint32_t hiddenLayers = 0;
    std::function<bool(const MeshRenderer&)> include;
    // The map look: colours lifted toward white by this share of what they lack (0..1),
    // then pushed toward their grey by `flatten` (0 keeps them, 1 is grey).
    float lighten = 0.12f;
    float flatten = 0.15f;
};

// Draws the square `widthMetres` a side centred on `centre` (its x and z; y is the
// height the view is measured from), `pixels` a side [Limit: 16..4092], in the atlas's
// order (rows from the top: the north edge first). Empty, with the reason in `error`,
// when the size is out of range or the GL cannot make the target.
RgbaImage DrawTopDownPicture(Renderer& renderer, const Vec3& centre, float widthMetres, int pixels,
                             const MapPictureOptions& options, std::string& error);

// Draws it and registers it in SpriteAtlas::Of(world) as the picture `name` (replacing
// one of that name; the same size keeps its place), placed at once so that a full
// atlas shows now: false, logged and with the reason in `error`, when it could not be
// drawn or placed, and then no picture of that name is left.
bool AddTopDownPicture(World& world, Renderer& renderer, std::string name, const Vec3& centre, float widthMetres,
                       int pixels, std::string& error, const MapPictureOptions& options = {});

}  // namespace engine
