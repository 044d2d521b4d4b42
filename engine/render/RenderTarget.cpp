/*
 * Draws off screen into a GL framebuffer with colour and depth buffers, and copies pixels back
 * into plain images that can be sampled on the CPU. Creating, reading and destroying a target all
 * need its GL context to be current. A framebuffer that cannot be completed is logged and leaves
 * _fbo at 0, and Read then returns an empty image, for which Image::At gives clear black.
 */
#include "engine/render/RenderTarget.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

// Coordinates outside the image take the nearest edge pixel. Pixels are four bytes each, row after
// row: in an image 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
Color Image::At(int x, int y) const {
    if (width <= 0 || height <= 0) return {0, 0, 0, 0};
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

// Averages a square of 2r + 1 pixels a side, 9 samples for r = 1. Near a border At repeats edge
// pixels, so these weigh more.
Color Image::Mean(int x, int y, int r) const {
    Color sum{0, 0, 0, 0};
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const Color c = At(x + dx, y + dy);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            sum.a += c.a;
            ++n;
        }
    const float k = 1.0f / static_cast<float>(n);
    return {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
}

// Sizes below 1 are raised to 1. The constructor ends with framebuffer 0 bound, not the one bound
// before, so a caller drawing elsewhere must bind again.
RenderTarget::RenderTarget(int width, int height) : _width(std::max(width, 1)), _height(std::max(height, 1)) {
    glGenRenderbuffers(1, &_color);
    glBindRenderbuffer(GL_RENDERBUFFER, _color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, _width, _height);
    glGenRenderbuffers(1, &_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, _depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, _width, _height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error(Str("RenderTarget: framebuffer incomplete (0x", std::hex, status, ")"));
        // Only the framebuffer goes here; the destructor still frees both renderbuffers.
        glDeleteFramebuffers(1, &_fbo);
        _fbo = 0;
    }
}

RenderTarget::~RenderTarget() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_color) glDeleteRenderbuffers(1, &_color);
    if (_depth) glDeleteRenderbuffers(1, &_depth);
}

// Reads whichever framebuffer is bound for reading. GL delivers the bottom row first, so y = 0 in
// the image is the bottom of the picture.
Image ReadFramebuffer(int width, int height) {
    Image img;
    img.width = std::max(width, 0);
    img.height = std::max(height, 0);
    img.rgba.resize(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4);
    if (img.rgba.empty()) return img;
    // Rows are packed without padding, the layout Image::At indexes by.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    return img;
}

Image RenderTarget::Read() const {
    if (!_fbo) return {};
    // The caller's read binding is saved and put back, and the draw binding is not touched, so a
    // read in the middle of a frame does not redirect drawing.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
    Image img = ReadFramebuffer(_width, _height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return img;
}

}  // namespace engine
