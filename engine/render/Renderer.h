// Draws the current World through a camera: instanced meshes with materials, a sun
// with shadows, fog and sky, particles, trails, lines and laser beams. A FrameSystem:
// frame step 8 calls Render(). Needs a current GL context (engine/platform/Window)
// for its whole life; game code never includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Camera.h"
#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "engine/render/CameraMath.h"
#include "engine/render/RenderComponents.h"

namespace engine {

class RenderTarget;

// What the last Render() did. Transient: overwritten every frame.
struct RenderStats {
    int drawCalls = 0;        // every draw call of the frame, shadow pass included
    int shadowDrawCalls = 0;  // of which in the shadow pass
    int instances = 0;        // mesh instances drawn in the main pass
    int shadowedInstances = 0;  // of which drawn with shadow lookups (the others lie past the shadows' reach)
    std::int64_t triangles = 0;  // triangles submitted, shadow pass included
    std::int64_t shadowTriangles = 0;  // of which in the shadow pass
    int particles = 0;
    double cpuMs = 0;         // time spent in Render() on this thread
};

struct RendererConfig {
    int shadowMapSize = 2048;     // texels a side [Limit: 256..8192]
    float shadowDistance = 70;    // metres from the camera that receive shadows
    int maxParticles = 20000;     // across all systems; emission beyond is dropped
    // Particle randomness; 0: seeded from the World's cosmetic stream. Never the
    // gameplay stream, so drawing never changes the match.
    std::uint64_t seed = 0;
};

// What a view drawn by Renderer::RenderViewTo leaves out or draws plainly. The
// defaults draw it as a frame would, without the after-3D passes.
struct ViewRenderOptions {
    bool effects = true;  // particles, trails, laser beams and debug lines
    bool shadows = true;  // the sun's, in its shadow mode (or the override)
    bool fog = true;      // fading into the horizon's colour with distance
    bool sky = true;      // false: where no mesh is, the plain `background`
    Color background{0.74f, 0.82f, 0.90f, 1};
    // Meshes on one of these layers, or under a parent on one, are left out: a
    // character's root layer hides the whole figure. Bits as physics::LayerBit.
    std::uint32_t hiddenLayers = 0;
    // When set, meshes for which it says false are left out too.
    std::function<bool(const MeshRenderer&)> include;
};

// The view an after-3D pass draws over: the camera of the frame and the pixel size
// of the target. The target framebuffer is bound, depth test off, alpha blending on.
struct OverlayContext {
    const CameraView& view;
    const RenderStats& stats;
};

// Keeps freed C heap memory in the process instead of handing it back to the system
// at every free. A software GL (llvmpipe, what Xvfb and the offscreen driver give)
// frees and regrows its binning memory every frame; trimming the heap and faulting
// those pages back in cost a third of the main thread's frame. Process-wide, so the
// executables call it once at start; does nothing where the C library has no such knob.
void KeepFreedHeapMemory();

class Renderer : public FrameSystem {
public:
    // Compiles shaders and builds meshes now; needs a current GL context. `gles`:
    // the context is OpenGL ES 3 (Window::IsGles) rather than desktop GL 3.3.
    Renderer(World& world, bool gles, RendererConfig config = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void Render() override;

    // Size in pixels of the window's drawable area (drawn when no target is set).
    void SetViewport(int width, int height);
    // Draws into `target` instead of the window; null for the window again. The
    // target must outlive its use here.
    void SetTarget(RenderTarget* target);
    // Presents late. With `present` set (the platform's swap), a frame drawn into the
    // window is handed to it only when the next frame is about to draw there, after
    // that frame's shadow pass: a software rasteriser then finishes one frame while the
    // CPU runs the next one's game step and shadow pass (the shadow map is doubled for
    // it). `present` is called with the window's framebuffer bound. The caller no
    // longer presents after Render; setting none (or PresentNow) presents the frame
    // still waiting, before leaving. Empty (the default): presenting after Render is
    // the caller's.
    void SetLatePresent(std::function<void()> present);
    // Presents the frame waiting for it, if one is.
    void PresentNow();
    // Looks through `camera` instead of Camera::Main(); null for the main camera.
    void SetCamera(Camera* camera);
    // The light's shadow mode unless overridden (tests and quality settings).
    void OverrideShadows(bool enabled, ShadowMode mode = ShadowMode::Soft);

    // Draws `view` into `target` now, outside the frame's Render: pictures of the world
    // made at load (a map). The view's pixel size is the target's; in an orthographic
    // view shadows reach as deep as the view does. No after-3D passes. The frame's
    // camera, viewport, target, statistics and last view stay as they were, and so do
    // the GL's framebuffer binding and viewport. Returns what it drew.
    RenderStats RenderViewTo(RenderTarget& target, const CameraView& view, const ViewRenderOptions& options = {});

    // After-3D passes (the user interface): run in order of addition, every frame.
    using OverlayPass = std::function<void(const OverlayContext&)>;
    int AddOverlayPass(OverlayPass pass);
    void RemoveOverlayPass(int id);

    const RenderStats& Stats() const;
    // Blocks until the GL has finished every command so far (for measurements).
    void WaitForGpu() const;
    // The view of the last frame (camera pose, lens, pixel size); transient.
    const CameraView& LastView() const;
    // Whether the shaders were built for OpenGL ES 3 rather than desktop GL 3.3.
    bool IsGles() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
