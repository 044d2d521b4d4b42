/*
 * Uploads sprites and ribbon vertices each time they are drawn and issues the GL calls for them.
 * The constructor links two programs and records the vertex layouts in two vertex arrays;
 * DrawParticles uses one pair, while DrawRibbons and DrawLines share the other through Stream. A
 * program that failed to link is 0, and its draws return early without counting. Blending and
 * depth state are not set here, so the caller's apply.
 */
#include "engine/render/internal/EffectsPass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cstddef>

#include "engine/render/internal/GlShader.h"
#include "engine/render/internal/ShaderSources.h"

namespace engine::render_internal {

namespace {
// With a buffer bound, GL reads the pointer argument as a byte offset into it.
const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// A key whose unsigned order is the float's order, reversed: far sorts first.
std::uint32_t FarFirst(float depth) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(depth);
    // Positive floats already order like their bits and get the top bit to rank above the
    // negatives; negative ones order backwards, so all their bits flip. 1.0 becomes 0xBF800000 and
    // 2.0 becomes 0xC0000000, which the last inversion turns into 0x407FFFFF and 0x3FFFFFFF, so
    // 2.0 sorts first.
    const std::uint32_t ordered = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return ~ordered;
}

using RibbonVertex = TrailHistory::RibbonVertex;
}  // namespace

EffectsPass::EffectsPass(bool gles) {
    _particleProgram = CompileProgram("particles", shaders::kParticleVertex, shaders::kParticleFragment, gles);
    _ribbonProgram = CompileProgram("ribbons", shaders::kRibbonVertex, shaders::kRibbonFragment, gles);

    // In strip order: the first three corners and the last three make the two triangles of a
    // square one unit wide around zero.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenVertexArrays(1, &_particleVao);
    glBindVertexArray(_particleVao);
    glGenBuffers(1, &_cornerBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _cornerBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // This call ties attribute 0 to the buffer bound at this moment, so binding the sprite buffer
    // next leaves the corners in place.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
    glGenBuffers(1, &_spriteBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _spriteBuffer);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteData), Offset(offsetof(SpriteData, positionSize)));
    // Advances once per sprite rather than per vertex, so all four corners read the same sprite.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteData), Offset(offsetof(SpriteData, color)));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &_ribbonVao);
    glBindVertexArray(_ribbonVao);
    glGenBuffers(1, &_ribbonBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _ribbonBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), Offset(offsetof(RibbonVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), Offset(offsetof(RibbonVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), Offset(offsetof(RibbonVertex, across)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Needs the context still current. GL ignores the name 0, so a program that failed to link needs
// no test.
EffectsPass::~EffectsPass() {
    glDeleteProgram(_particleProgram);
    glDeleteProgram(_ribbonProgram);
    glDeleteVertexArrays(1, &_particleVao);
    glDeleteVertexArrays(1, &_ribbonVao);
    glDeleteBuffers(1, &_cornerBuffer);
    glDeleteBuffers(1, &_spriteBuffer);
    glDeleteBuffers(1, &_ribbonBuffer);
}

// glUniform calls act on the program in use, so the caller must have made `program` current first.
// A uniform the linker dropped has location -1, which GL ignores.
void EffectsPass::SetFog(unsigned program, const EffectsFrame& f) {
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, &f.viewProjection[0][0]);
    glUniform3fv(glGetUniformLocation(program, "uFogColor"), 1, &f.fogColor.x);
    glUniform2fv(glGetUniformLocation(program, "uFogRange"), 1, &f.fogRange.x);
    glUniform3fv(glGetUniformLocation(program, "uCameraPos"), 1, &f.view.position.x);
}

void EffectsPass::DrawParticles(std::span<const ParticleSimulator::Sprite> sprites, const EffectsFrame& f,
                                EffectsCounts& n) {
    if (sprites.empty() || !_particleProgram) return;
    // Blended over one another, so far to near: a near sprite drawn first would show
    // through one behind it, whichever systems they come from. Sorting 8-byte keys
    // (ties in sprite order) keeps the 32-byte sprites still until the copy.
    const Vec3 forward = f.view.Forward();
    _order.clear();
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const std::uint64_t depth = FarFirst(glm::dot(sprites[i].position - f.view.position, forward));
        // Depth in the upper half decides the order; the index in the lower half breaks ties and
        // leads back to the sprite. Sprite 0 at depth 2 and sprite 1 at depth 5 sort as 1, 0.
        _order.push_back(depth << 32 | static_cast<std::uint32_t>(i));
    }
    std::sort(_order.begin(), _order.end());
    _scratch.clear();
    for (const std::uint64_t key : _order) {
        const ParticleSimulator::Sprite& s = sprites[static_cast<std::uint32_t>(key)];
        _scratch.push_back({Vec4(s.position, s.size), Vec4(s.color.r, s.color.g, s.color.b, s.color.a)});
    }
    glUseProgram(_particleProgram);
    SetFog(_particleProgram, f);
    const Vec3 right = f.view.rotation * kRight;
    const Vec3 up = f.view.rotation * kUp;
    glUniform3fv(glGetUniformLocation(_particleProgram, "uCameraRight"), 1, &right.x);
    glUniform3fv(glGetUniformLocation(_particleProgram, "uCameraUp"), 1, &up.x);
    glBindVertexArray(_particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, _spriteBuffer);
    // Respecifying the whole store lets the driver hand out fresh memory instead of waiting for a
    // draw that still reads the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_scratch.size() * sizeof(SpriteData)), _scratch.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(_scratch.size()));
    ++n.drawCalls;
    n.triangles += 2 * static_cast<long long>(_scratch.size());
}

// Expects a linked program and enough vertices, which both callers check. Each call replaces the
// buffer's contents, so ribbons and lines can use it one after the other.
void EffectsPass::Stream(std::span<const RibbonVertex> vertices, unsigned mode, const EffectsFrame& f) {
    glUseProgram(_ribbonProgram);
    SetFog(_ribbonProgram, f);
    glBindVertexArray(_ribbonVao);
    glBindBuffer(GL_ARRAY_BUFFER, _ribbonBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(RibbonVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
}

void EffectsPass::DrawRibbons(std::span<const RibbonVertex> vertices, const EffectsFrame& f, EffectsCounts& n) {
    if (vertices.size() < 3 || !_ribbonProgram) return;
    Stream(vertices, GL_TRIANGLES, f);
    ++n.drawCalls;
    n.triangles += static_cast<long long>(vertices.size() / 3);
}

void EffectsPass::DrawLines(std::span<const RibbonVertex> vertices, const EffectsFrame& f, EffectsCounts& n) {
    if (vertices.size() < 2 || !_ribbonProgram) return;
    Stream(vertices, GL_LINES, f);
    ++n.drawCalls;
}

}  // namespace engine::render_internal
