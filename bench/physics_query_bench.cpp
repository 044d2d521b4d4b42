// Cost of scene queries in a city like the match map: a 300 x 300 m ground, about 400
// box buildings 4-25 m high on a street grid in a 160 m square, and 60 capsule
// characters. Three kinds of ray: 2.5 m (a bullet's step), 18 m sight lines (line
// casts) and 200 m lasers; each answered by the fast path and by the generic path
// through the simulation's collision world, for comparison. Also one physics frame,
// alone and followed by a frame's worth of bullets.
//
// Each iteration is one query, so "Time" is the cost of one ray; "hit%" is the share
// of rays that hit something.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "bench/BenchCity.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;

enum class RayKind { Bullet, Sight, Laser };

struct Ray {
    Vec3 from, to;
};

struct City {
    testing_support::TestWorld tw{{.withContent = false}};
    engine::PhysicsWorld physics{tw.world()};
    std::vector<engine::SceneObject*> characters;
    std::vector<Ray> rays[3];
    int buildings = 0;

    City() {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> unit(0, 1);
        buildings = bench_support::BuildBoxCity(tw, rng);
        const float pitch = bench_support::kCityPitch;
        // Characters stand in the streets.
        for (int i = 0; i < 60; ++i) {
            const float along = -80 + 160 * unit(rng);
            const float street = -80 + pitch * float(int(unit(rng) * 20)) + 0.3f * (unit(rng) - 0.5f);
            const Vec3 at = i % 2 ? Vec3(along, 0, street) : Vec3(street, 0, along);
            engine::SceneObject* c = tw.Create("Character");
            c->GetTransform().SetPosition(at);
            auto* capsule = c->AddComponent<engine::CapsuleCollider>();
            capsule->SetRadius(0.4f);
            capsule->SetHeight(1.8f);
            capsule->SetCenter({0, 0.9f, 0});
            c->AddComponent<engine::Rigidbody>()->SetKinematic(true);
            characters.push_back(c);
        }
        tw.Frames(2);

        auto chest = [&](int i) { return characters[static_cast<std::size_t>(i)]->GetTransform().Position() + Vec3(0, 1.4f, 0); };
        auto heading = [&](float pitchRange) {
            const float a = 6.2831853f * unit(rng), p = pitchRange * (unit(rng) - 0.5f);
            return glm::normalize(Vec3(std::cos(a), p, std::sin(a)));
        };
        std::uniform_int_distribution<int> who(0, 59);
        for (int i = 0; i < 4096; ++i) {
            // A bullet's step: somewhere along its flight from a shooter's muzzle, short
            // of what it will hit.
            const Vec3 dir = heading(0.2f);
            const Vec3 muzzle = chest(who(rng)) + dir * 0.6f;
            const auto ahead = physics.Raycast(muzzle, dir, 100);
            const float flight = ahead ? ahead->distance : 100.0f;
            const Vec3 from = muzzle + dir * (std::max(0.0f, flight - 1.0f) * unit(rng));
            rays[int(RayKind::Bullet)].push_back({from, from + dir * 2.5f});
            // Can one character see another 18 m away?
            const Vec3 eye = chest(who(rng));
            rays[int(RayKind::Sight)].push_back({eye, eye + heading(0.1f) * 18.0f});
            // A laser across the map.
            rays[int(RayKind::Laser)].push_back({muzzle, muzzle + heading(0.15f) * 200.0f});
        }
    }
};

City& TheCity() {
    static std::unique_ptr<City> city = std::make_unique<City>();
    return *city;
}

void BM_Ray(benchmark::State& state, RayKind kind, engine::QueryPath path) {
    City& city = TheCity();
    const std::vector<Ray>& rays = city.rays[int(kind)];
    std::size_t i = 0, hits = 0, casts = 0;
    for (auto _ : state) {
        const Ray& r = rays[i];
        i = (i + 1) % rays.size();
        const Vec3 d = r.to - r.from;
        auto hit = kind == RayKind::Sight && path == engine::QueryPath::Fast
                       ? city.physics.Linecast(r.from, r.to)
                       : city.physics.Raycast(path, r.from, d, glm::length(d));
        hits += hit.has_value();
        ++casts;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(casts));
    state.counters["hit%"] = 100.0 * double(hits) / double(casts ? casts : 1);
    state.counters["buildings"] = city.buildings;
}

// One frame's physics with the 60 characters moved by game code: push, step, triggers.
void BM_PhysicsFrame(benchmark::State& state) {
    City& city = TheCity();
    float phase = 0;
    for (auto _ : state) {
        phase += 0.01f;
        for (std::size_t k = 0; k < city.characters.size(); ++k) {
            engine::Transform& t = city.characters[k]->GetTransform();
            t.Translate(Vec3(std::sin(phase + float(k)), 0, std::cos(phase + float(k))) * 0.05f, engine::Space::World);
        }
        city.physics.Physics(1.0f / 60.0f);
    }
}

// The same frame followed by 300 bullet steps, the first of which refiles the moved
// characters in the query grid: what a busy frame of the match costs.
void BM_PhysicsFrameAndRays(benchmark::State& state) {
    City& city = TheCity();
    const std::vector<Ray>& rays = city.rays[int(RayKind::Bullet)];
    float phase = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        phase += 0.01f;
        for (std::size_t k = 0; k < city.characters.size(); ++k) {
            engine::Transform& t = city.characters[k]->GetTransform();
            t.Translate(Vec3(std::sin(phase + float(k)), 0, std::cos(phase + float(k))) * 0.05f, engine::Space::World);
        }
        city.physics.Physics(1.0f / 60.0f);
        for (int n = 0; n < 300; ++n) {
            const Ray& r = rays[i];
            i = (i + 1) % rays.size();
            benchmark::DoNotOptimize(city.physics.Linecast(r.from, r.to));
        }
    }
}

}  // namespace

using engine::QueryPath;
BENCHMARK_CAPTURE(BM_Ray, bullet_2_5m_fast, RayKind::Bullet, QueryPath::Fast);
BENCHMARK_CAPTURE(BM_Ray, bullet_2_5m_generic, RayKind::Bullet, QueryPath::Generic);
BENCHMARK_CAPTURE(BM_Ray, sight_18m_linecast_fast, RayKind::Sight, QueryPath::Fast);
BENCHMARK_CAPTURE(BM_Ray, sight_18m_generic, RayKind::Sight, QueryPath::Generic);
BENCHMARK_CAPTURE(BM_Ray, laser_200m_fast, RayKind::Laser, QueryPath::Fast);
BENCHMARK_CAPTURE(BM_Ray, laser_200m_generic, RayKind::Laser, QueryPath::Generic);
BENCHMARK_CAPTURE(BM_Ray, laser_200m_exhaustive, RayKind::Laser, QueryPath::Exhaustive);
BENCHMARK(BM_PhysicsFrame);
BENCHMARK(BM_PhysicsFrameAndRays);

BENCHMARK_MAIN();
