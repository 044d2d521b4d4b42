// Unlit see-through things drawn after the meshes: particles as camera-facing
// sprites (one instanced draw, far to near across all systems), and ribbons (trails,
// laser beams) and lines (one draw each). Alpha-blended, depth-tested against the
// scene, not written. Needs a current GL context.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/CameraMath.h"
#include "engine/render/ParticleSimulator.h"
#include "engine/render/TrailHistory.h"

namespace engine::render_internal {

struct EffectsFrame {
    const CameraView& view;
    Mat4 viewProjection;
    Vec3 fogColor;
    Vec2 fogRange;  // start, end, metres from the eye
};

struct EffectsCounts {
    int drawCalls = 0;
    long long triangles = 0;
};

class EffectsPass {
public:
    explicit EffectsPass(bool gles);
    ~EffectsPass();
    EffectsPass(const EffectsPass&) = delete;
    EffectsPass& operator=(const EffectsPass&) = delete;
    bool Valid() const { return _particleProgram && _ribbonProgram; }

    void DrawParticles(std::span<const ParticleSimulator::Sprite> sprites, const EffectsFrame& f, EffectsCounts& n);
    // Triangle list: three vertices a triangle.
    void DrawRibbons(std::span<const TrailHistory::RibbonVertex> vertices, const EffectsFrame& f, EffectsCounts& n);
    // Line list: two vertices a line.
    void DrawLines(std::span<const TrailHistory::RibbonVertex> vertices, const EffectsFrame& f, EffectsCounts& n);

private:
    void Stream(std::span<const TrailHistory::RibbonVertex> vertices, unsigned mode, const EffectsFrame& f);
    void SetFog(unsigned program, const EffectsFrame& f);

    unsigned _particleProgram = 0, _ribbonProgram = 0;
    unsigned _particleVao = 0, _cornerBuffer = 0, _spriteBuffer = 0;
    unsigned _ribbonVao = 0, _ribbonBuffer = 0;
    struct SpriteData {
        Vec4 positionSize;
        Vec4 color;
    };
    std::vector<SpriteData> _scratch;
    std::vector<std::uint64_t> _order;  // sort keys: flipped view depth, sprite index
};

}  // namespace engine::render_internal
