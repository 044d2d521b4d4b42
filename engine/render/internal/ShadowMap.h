// The sun's shadow map: a depth texture with hardware comparison (filtered, so each
// lookup already blends 2 x 2 texels), and the light volume fitted to the camera.
#pragma once

#include "engine/render/CameraMath.h"

namespace engine::render_internal {

class ShadowMap {
public:
    // Needs a current GL context; Valid() false (logged) when the GL refuses.
    explicit ShadowMap(int size);
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    bool Valid() const { return _fbo != 0; }
    int Size() const { return _size; }
    unsigned Texture() const { return _texture; }
    unsigned Framebuffer() const { return _fbo; }

private:
    int _size;
    unsigned _fbo = 0, _texture = 0;
};

// World to the light's clip space: an orthographic box along `lightForward` that
// holds what the camera sees up to `distance` metres, and casters up to `reach`
// metres further toward the light. Snapped to whole texels of a `mapSize` map so
// shadow edges stay put while the camera moves. No GL.
Mat4 FitDirectionalShadow(const CameraView& view, const Vec3& lightForward, float distance, int mapSize,
                          float reach = 100);

}  // namespace engine::render_internal
