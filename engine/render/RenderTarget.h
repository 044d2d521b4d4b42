// An offscreen colour + depth framebuffer the renderer can draw into, and read-back
// of its pixels (tests, screenshots). Needs a current GL context for its whole life.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// RGBA8 pixels, rows bottom-up (row 0 is the bottom of the picture, as screen
// points in CameraMath count).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The colour at (x, y), clamped to the picture; 0..1 per channel.
    Color At(int x, int y) const;
    // The mean colour of the (2r+1)^2 square around (x, y), clamped to the picture.
    Color Mean(int x, int y, int r) const;
};

class RenderTarget {
public:
    // Fails (logged, Valid() false) when the framebuffer cannot be made.
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool Valid() const { return _fbo != 0; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    unsigned Framebuffer() const { return _fbo; }

    // What was last drawn. Waits for the GL to finish.
    Image Read() const;

private:
    int _width, _height;
    unsigned _fbo = 0, _color = 0, _depth = 0;
};

// The bound read framebuffer's pixels (the window's back buffer before the swap).
Image ReadFramebuffer(int width, int height);

}  // namespace engine
