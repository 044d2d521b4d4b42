/*
 * Keeps the particles of each system in an emitter found by the system's handle, and moves them on
 * by one time step per call. Step first ages and removes old particles, then adds births, then
 * drops emitters whose system was not passed in, and last rebuilds the flat sprite list from what
 * is left. The running total _alive limits births over all systems together, so whatever adds or
 * removes particles must adjust it too. Random draws come from a single state, so the same seed
 * and the same sequence of steps give the same particles.
 */
#include "engine/render/ParticleSimulator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

// A zero state would stay zero through the shifts and xors of Random01, so seed 0 is replaced. A
// negative maximum becomes 0, which allows no births.
ParticleSimulator::ParticleSimulator(std::uint64_t seed, int maxParticles)
    : _state(seed ? seed : 0x9e3779b97f4a7c15ull), _max(std::max(maxParticles, 0)) {}

std::uint64_t ParticleSimulator::Key(const ParticleSystem& s) {
    // The index fills the high 32 bits and the generation the low ones, so a handle with the same
    // index but another generation does not inherit the old particles.
    const HandleTable::Id id = s.HandleId();
    return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

float ParticleSimulator::Random01() {
    // xorshift64*: cheap, and its own stream (seeded by the renderer from the World's
    // cosmetic one), so particles never touch the match.
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays
    // below 1.
    return static_cast<float>((_state * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
}

// Even over the unit sphere: equal steps of z cover equal areas, so z is drawn evenly and the
// circle at that height has radius sqrt(1 - z*z). For z = 0.6 that is 0.8.
Vec3 ParticleSimulator::RandomDirection() {
    const float z = Random01() * 2 - 1;
    const float a = Random01() * 6.2831853f;
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

void ParticleSimulator::Spawn(const ParticleSystem& ps, Vec3& position, Vec3& direction) {
    const Transform& t = ps.GetTransform();
    const float radius = std::max(ps.radius, 0.0f);
    switch (ps.shape) {
        case EmissionShape::Point:
            position = t.Position();
            direction = RandomDirection();
            return;
        case EmissionShape::Sphere: {
            // The cube root spreads births evenly through the ball's volume.
            const Vec3 d = RandomDirection();
            position = t.TransformPoint(d * (radius * std::cbrt(Random01())));
            direction = t.TransformDirection(d);
            return;
        }
        case EmissionShape::Circle: {
            const float a = Random01() * 6.2831853f;
            position = t.TransformPoint(Vec3(std::cos(a), std::sin(a), 0) * radius);
            // Even over the cap of directions within 30 degrees of the ring's axis.
            constexpr float kCosSpread = 0.8660254f;
            // A draw of 0 gives z = 1, straight along the axis; a draw near 1 gives z near 0.866,
            // 30 degrees off it.
            const float z = 1 - Random01() * (1 - kCosSpread);
            const float b = Random01() * 6.2831853f;
            const float r = std::sqrt(std::max(0.0f, 1 - z * z));
            direction = t.TransformDirection({r * std::cos(b), r * std::sin(b), z});
            return;
        }
    }
    // Reached only by a shape value outside the enum, which is then treated as Point.
    position = t.Position();
    direction = RandomDirection();
}

int ParticleSimulator::CountFor(const ParticleSystem& system) const {
    auto it = _emitters.find(Key(system));
    return it == _emitters.end() ? 0 : static_cast<int>(it->second.particles.size());
}

// The random state and step counter carry on; only particles, sprites and owed fractions go.
void ParticleSimulator::Clear() {
    _emitters.clear();
    _sprites.clear();
    _alive = 0;
}

void ParticleSimulator::Step(std::span<ParticleSystem* const> systems, float dt) {
    ++_step;
    dt = std::max(dt, 0.0f);
    // Exponential in dt, so two steps of 0.01 s slow a particle as much as one of 0.02 s.
    const float drag = std::exp(-1.5f * dt);

    for (ParticleSystem* ps : systems) {
        if (!ps) continue;
        Emitter& e = _emitters[Key(*ps)];
        e.seen = _step;
        // Copied every step, so a changed size or colour also shows on particles already in
        // flight.
        e.size = ps->size;
        e.color = ps->color;

        // Age and move what is there first, so new particles start at the emitter.
        for (Particle& p : e.particles) {
            p.age += dt;
            p.position += p.velocity * dt;
            p.velocity *= drag;
        }
        const std::size_t before = e.particles.size();
        std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.lifetime; });
        _alive -= static_cast<int>(before - e.particles.size());

        // Taken before any early exit, so a burst is used up even when the lifetime or the cap
        // lets nothing be born. It does not depend on the system playing.
        int count = ps->TakePendingBurst();
        if (ps->IsPlaying() && ps->emissionEnabled && ps->rate > 0) {
            // At rate 20 and dt 0.016 each step owes 0.32 of a particle: the fourth step reaches
            // 1.28, emits one and keeps 0.28.
            e.carry += ps->rate * dt;
            const float whole = std::floor(e.carry);
            e.carry -= whole;
            count += static_cast<int>(whole);
        }
        // Room is handed out in the order of `systems`, so early ones can use up the cap. Births
        // cut here are not owed later.
        count = std::min(count, _max - _alive);
        if (count <= 0 || ps->lifetime <= 0) continue;
        for (int i = 0; i < count; ++i) {
            Particle p;
            Vec3 direction;
            Spawn(*ps, p.position, direction);
            p.velocity = direction * (ps->speed * (0.5f + 0.5f * Random01()));
            // Lives vary from three quarters to the full lifetime, so particles born together do
            // not all vanish at once.
            p.lifetime = ps->lifetime * (0.75f + 0.25f * Random01());
            e.particles.push_back(p);
        }
        _alive += count;
    }

    // Systems not live this step: their object went away, and so do their particles.
    for (auto it = _emitters.begin(); it != _emitters.end();) {
        if (it->second.seen != _step) {
            _alive -= static_cast<int>(it->second.particles.size());
            it = _emitters.erase(it);
        } else {
            ++it;
        }
    }

    _sprites.clear();
    for (const auto& [key, e] : _emitters)
        for (const Particle& p : e.particles) {
            // Halfway through its life a particle has t = 0.5, so it is drawn at half its alpha
            // and three quarters of its size.
            const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
            Color c = e.color;
            c.a *= 1 - t;
            _sprites.push_back({p.position, e.size * (1 - 0.5f * t), c});
        }
}

}  // namespace engine
