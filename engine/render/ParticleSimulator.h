// CPU particles from ParticleSystem data, stepped by the renderer once a frame.
// No GL: tests step it headless. Particles live in world space: an emitter that
// moves leaves its particles behind.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderComponents.h"

namespace engine {

class ParticleSimulator {
public:
    // `maxParticles` bounds all systems together; emission beyond it is dropped.
    explicit ParticleSimulator(std::uint64_t seed = 1, int maxParticles = 20000);

    // One step of `dt` game seconds over the systems live this frame. Each emits the
    // bursts it has pending (taken from it) and, while playing with emission on,
    // rate x dt particles from its emission shape, at half to all of its speed in
    // world units; particles age, move and die after the system's lifetime. Systems
    // left out lose their particles (their object went inactive or was destroyed).
    void Step(std::span<ParticleSystem* const> systems, float dt);

    // What to draw: a camera-facing square `size` metres across.
    struct Sprite {
        Vec3 position{0};
        float size = 0;
        Color color{};
    };
    // Live particles after the last Step; transient.
    const std::vector<Sprite>& Sprites() const { return _sprites; }
    int Count() const { return static_cast<int>(_sprites.size()); }
    int CountFor(const ParticleSystem& system) const;
    void Clear();

private:
    struct Particle {
        Vec3 position{0};
        Vec3 velocity{0};
        float age = 0;
        float lifetime = 1;
    };
    struct Emitter {
        std::vector<Particle> particles;
        float carry = 0;         // fraction of a particle owed by the rate
        std::uint64_t seen = 0;  // step in which the system was last live
        float size = 0.2f;
        Color color{};
    };
    static std::uint64_t Key(const ParticleSystem& s);
    float Random01();
    Vec3 RandomDirection();
    // Birth place and unit direction of one particle of `ps`, in world space.
    void Spawn(const ParticleSystem& ps, Vec3& position, Vec3& direction);

    std::unordered_map<std::uint64_t, Emitter> _emitters;
    std::vector<Sprite> _sprites;
    std::uint64_t _state;
    std::uint64_t _step = 0;
    int _max;
    int _alive = 0;
};

}  // namespace engine
