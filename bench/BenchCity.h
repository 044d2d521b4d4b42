// The benchmarks' city: a 300 m ground and about 400 box buildings 4 to 25 m high in a
// 160 m square, on a street grid of 8 m (streets along x and z at -80 + 8k, 2 to 3.5 m
// wide); a few lots stay empty. Drawn from `rng`, which goes on from where it stops.
#pragma once

#include <random>

#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "tests/support/TestWorld.h"

namespace bench_support {

inline constexpr float kCityPitch = 8;

// Returns the number of buildings (the ground not counted).
inline int BuildBoxCity(engine::World& world, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0, 1);
    auto box = [&](const engine::Vec3& at, const engine::Vec3& size) {
        engine::SceneObject* o = world.CreateObject("Building");
        o->GetTransform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
    };
    box({0, -0.5f, 0}, {300, 1, 300});
    int buildings = 0;
    for (int ix = 0; ix < 20; ++ix)
        for (int iz = 0; iz < 20; ++iz) {
            if (unit(rng) < 0.02f) continue;
            const float w = 4.5f + 1.5f * unit(rng), d = 4.5f + 1.5f * unit(rng);
            const float h = 4 + 21 * unit(rng);
            box({-76 + kCityPitch * float(ix), h / 2, -76 + kCityPitch * float(iz)}, {w, h, d});
            ++buildings;
        }
    return buildings;
}

inline int BuildBoxCity(testing_support::TestWorld& tw, std::mt19937& rng) { return BuildBoxCity(tw.world(), rng); }

}  // namespace bench_support
