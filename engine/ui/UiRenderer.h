// The UI drawing pass: every active widget of the active canvases, in drawing order,
// alpha-blended over what the 3D renderer left in the bound framebuffer. Everything
// goes into one vertex buffer and, glyph atlas, picture atlas and shapes sharing one
// shader (texture units 0 and 1), one draw call.
//
// Turned widgets (RectTransform.h) are drawn turned: images of every shape, pictures
// and fills, and each glyph quad of a text, about the widget's pivot. Masks (Mask.h)
// clip on the CPU: a quad that crosses a mask region's edge is cut to the region
// (texture coordinates follow), one wholly outside is dropped, so clipping needs no
// scissor, stencil or extra draw call. A mask that hides its graphic skips its image.
//
// Register it after the 3D renderer so that its Render runs later in step 8, or call
// Draw yourself after the frame. Create, use and destroy it with the GL context
// current (the window outlives it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

class Font;
class SpriteAtlas;

struct UiDrawStats {
    int drawCalls = 0;
    int quads = 0;   // images and glyphs drawn (a quad cut by a mask counts once)
    int glyphs = 0;
};

class UiRenderer final : public FrameSystem {
public:
    UiRenderer();
    // Frees its GL objects, and leaves the current world's systems if it is there.
    ~UiRenderer() override;
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Compiles its shaders in the current context (GLSL ES 3.00 for a GLES context);
    // false with the reason in `error`.
    bool Init(bool gles, std::string& error);
    bool Ready() const { return _program != 0; }

    // FrameSystem, step 8: the current world at its UI screen size.
    void Render() override;
    // Draws `world`'s UI into a `width` x `height` pixel framebuffer. GL state it
    // changes (blending, depth test, culling, scissor, viewport, bindings) is put back.
    void Draw(const World& world, int width, int height);

    // What the last Draw did.
    const UiDrawStats& Stats() const { return _stats; }
    int DrawCalls() const { return _stats.drawCalls; }

private:
    struct Vertex;
    struct ClipRegion;
    // Fills _vertices and _indices; false when the font atlas started over part-way
    // (build again).
    bool Build(Font* font, SpriteAtlas& atlas);
    // A mask entry's region on the screen, cut by the region around it (or none).
    ClipRegion MakeRegion(const UiWidget& mask, const ClipRegion* outer);
    // Adds a quad (bottom-left, bottom-right, top-right, top-left, in the widget's
    // unturned pixels) taken to the screen by `toScreen` and cut by `clip` (or none).
    void AddQuad(Vertex (&corners)[4], const Affine2& toScreen, const ClipRegion* clip);
    void UploadAtlas(const Font& font);

    unsigned _program = 0, _vao = 0, _vbo = 0, _ebo = 0, _atlas = 0, _pictures = 0;
    const SpriteAtlas* _picturesAtlas = nullptr;  // the sprite atlas last uploaded, and its version
    std::uint64_t _picturesVersion = 0;
    int _screenLocation = -1;
    std::uint64_t _atlasVersion = 0;
    const Font* _atlasFont = nullptr;
    std::vector<UiWidget> _widgets;
    std::vector<Vertex> _vertices;
    std::vector<std::uint32_t> _indices;  // triangles; a cut quad is a fan
    std::vector<ClipRegion> _regions;     // by widget index, set for mask entries
    std::vector<Vec2> _regionPoints;      // the regions' convex polygons, counter-clockwise
    std::vector<Vertex> _cut, _cutScratch;
    UiDrawStats _stats;
};

}  // namespace engine
