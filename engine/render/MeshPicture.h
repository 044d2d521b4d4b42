// Pictures of meshes drawn on the CPU, for interface icons: a side view of the mesh,
// shaded, with an outline, fitted into the picture. No GL, so headless runs and tests
// make the same pixels a window shows.
//
// The view looks along -x at the mesh's +x side, as a camera of the World's would (its
// right is up x forward), tipped a little towards the viewer: the mesh's +z runs to
// the right of the picture and its +y up (a gun built along +z points right; held in
// a right hand, +x is its outer side). Each part's tone darkens the paint colour as
// the 3D mesh's tone texture does.
#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/RgbaImage.h"
#include "engine/render/MeshRecipe.h"

namespace engine {

struct PictureStyle {
    Color paint{1, 1, 1, 1};                 // the material colour; tones darken it
    Color outline{0.04f, 0.04f, 0.05f, 1};   // around the silhouette
    float outlinePixels = 1.5f;              // [Limit: 0..8]
    float margin = 0.06f;                    // of each side left clear [Limit: 0..0.4]
    // Towards the light, in the mesh's space: from above, in front and the left.
    Vec3 light = Vec3(0.7f, 0.65f, -0.3f);
    float ambient = 0.55f;
    float gloss = 0.35f;                     // strength of the highlight
    // Degrees the mesh is tipped towards the viewer about the picture's horizontal
    // axis, so that its top faces show [Limit: -45..45].
    float tilt = 16;
    // How far the tones darken the paint: 1 as the 3D mesh does, less for a picture
    // on a dark ground whose dark parts would vanish into it [Limit: 0..1].
    float toneContrast = 1;
};

// The picture of `recipe`, `width` x `height` pixels [Limit: 1..1024 each]. The mesh
// keeps its proportions and is centred; clear pixels are (0, 0, 0, 0).
RgbaImage DrawMeshPicture(const MeshRecipe& recipe, const PictureStyle& style, int width, int height);
// The same for a primitive mesh by name (render/internal/PrimitiveMeshes.h); a clear
// picture for an unknown name.
RgbaImage DrawPrimitivePicture(std::string_view primitive, const PictureStyle& style, int width, int height);

}  // namespace engine
