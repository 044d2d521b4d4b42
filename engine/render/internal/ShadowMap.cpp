#include "engine/render/internal/ShadowMap.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::render_internal {

ShadowMap::ShadowMap(int size) : _size(std::clamp(size, 256, 8192)) {
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    // 16 bits: over a box some 250 m deep that is a step of 4 mm, well under the
    // polygon offset and normal bias, and half the memory a software rasteriser
    // reads for every one of a pixel's shadow taps.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, _size, _size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _texture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error(Str("Renderer: shadow framebuffer incomplete (0x", std::hex, status, "); no shadows"));
        glDeleteFramebuffers(1, &_fbo);
        _fbo = 0;
    }
}

ShadowMap::~ShadowMap() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_texture) glDeleteTextures(1, &_texture);
}

Mat4 FitDirectionalShadow(const CameraView& view, const Vec3& lightForward, float distance, int mapSize, float reach) {
    const Vec3 f = NormalizedOrZero(lightForward) == Vec3(0) ? Vec3(0, -1, 0) : NormalizedOrZero(lightForward);
    const Quat rotation = LookRotation(f, std::abs(f.y) > 0.99f ? kForward : kUp);
    const Mat4 lightView = ViewMatrix(Vec3(0), rotation);

    const float far = std::clamp(distance, view.nearClip * 2, view.farClip);
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Vec3& c : FrustumCorners(view, view.nearClip, far)) {
        const Vec3 p = Vec3(lightView * Vec4(c, 1));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // A square box whose side only changes in whole metres, centred on a texel
    // corner: edges neither swim nor shimmer as the camera moves.
    const float side = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) + 1);
    const float texel = side / static_cast<float>(std::max(mapSize, 1));
    const float cx = std::floor((lo.x + hi.x) * 0.5f / texel) * texel;
    const float cy = std::floor((lo.y + hi.y) * 0.5f / texel) * texel;
    const Mat4 box = OrthographicMatrix(cx - side / 2, cx + side / 2, cy - side / 2, cy + side / 2, lo.z - reach, hi.z);
    return box * lightView;
}

}  // namespace engine::render_internal
