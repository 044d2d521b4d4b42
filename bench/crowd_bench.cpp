// N characters made from the real bot template in a city like the match map: half of
// them stand, half walk up and down their street turning a little as they go, and
// every one casts 5 sight lines a frame to the characters after it in the list, each
// right after its own move, as bots will. The match keeps its 60; this places N itself.
//
//   BM_CrowdFrame/N   one headless frame (World::StepFixed): "Time" is ns per frame
//   BM_CrowdSpawn/N   making N characters and their first frame
//
// Instruction counts come from callgrind, not from here. Without benchmark flags but
// with `--count-frames N --characters M` the program spawns M characters, settles them
// and runs N frames inside StepFrames() only, so that
//   valgrind --tool=callgrind --toggle-collect='*StepFrames*'
//       ./build/release/bench/crowd_bench --count-frames 300 --characters 60
// reports the instructions of 300 frames and nothing else.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "bench/BenchCity.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;

constexpr const char* kTemplate = "BotRunner";
constexpr int kRaysPerCharacter = 5;
constexpr float kSightRange = 30;  // metres
constexpr float kWalkSpeed = 3;    // metres per second
constexpr float kLegSeconds = 4;   // walkers turn back after this long

// Drives one character: an optional walk, then its sight lines.
class CrowdMember : public engine::Component {
public:
    std::vector<engine::SceneObject*>* everyone = nullptr;  // the scenario owns them all
    std::size_t index = 0;
    bool walks = false;
    Vec3 street{1, 0, 0};  // the direction of its street
    float clock = 0;
    std::uint64_t* rays = nullptr;
    std::uint64_t* hits = nullptr;

    void Update() override {
        engine::Transform& t = GetTransform();
        clock += engine::Time::DeltaTime();
        if (walks) {
            // Up and down the street, swaying a few degrees: a watched move every frame.
            const float way = std::fmod(clock, 2 * kLegSeconds) < kLegSeconds ? 1.0f : -1.0f;
            const Vec3 heading = street * way;
            const float sway = 6 * std::sin(2.1f * clock + float(index));
            t.SetRotation(engine::LookRotation(heading) * engine::QuatFromEuler({0, sway, 0}));
            if (auto* body = Object().GetComponent<engine::Rigidbody>())
                body->SetVelocity({heading.x * kWalkSpeed, body->Velocity().y, heading.z * kWalkSpeed});
            if (auto* anim = Object().GetComponent<engine::Animator>()) anim->SetFloat("speed", kWalkSpeed);
        }
        engine::PhysicsWorld* physics = GetWorld().GetService<engine::PhysicsWorld>();
        if (!physics) return;
        const Vec3 eye = t.Position() + Vec3(0, 1.6f, 0);
        const std::size_t n = everyone->size();
        for (int k = 1; k <= kRaysPerCharacter; ++k) {
            const engine::SceneObject* other = (*everyone)[(index + static_cast<std::size_t>(k)) % n];
            const Vec3 chest = other->GetTransform().Position() + Vec3(0, 1.3f, 0);
            const Vec3 d = chest - eye;
            const float len = glm::length(d);
            const Vec3 to = len > kSightRange ? eye + d * (kSightRange / len) : chest;
            hits[0] += physics->Linecast(eye, to).has_value();
            ++rays[0];
        }
    }
};

// The city of the query benchmark: a 300 m ground and about 400 buildings in a 160 m
// square on a street grid of 8 m. Streets run along x and z at -80 + 8k.
struct Crowd {
    testing_support::TestWorld tw{{.withPhysics = true}};
    std::vector<engine::SceneObject*> characters;
    std::uint64_t rays = 0, hits = 0;

    Crowd() {
        std::mt19937 rng(12345);
        bench_support::BuildBoxCity(tw, rng);
        tw.Frame();  // the city settles into the query grid before anyone arrives
    }

    // Where characters may stand: every 2 m along the 42 streets, off the crossings.
    static std::vector<std::pair<Vec3, Vec3>> Slots() {
        std::vector<std::pair<Vec3, Vec3>> slots;
        for (int line = 0; line <= 20; ++line)
            for (int k = 0; k < 80; ++k) {
                const float across = -80 + 8 * float(line), along = -79 + 2 * float(k);
                slots.push_back({Vec3(along, 0, across), Vec3(1, 0, 0)});
                slots.push_back({Vec3(across, 0, along), Vec3(0, 0, 1)});
            }
        // A fixed shuffle (Fisher-Yates on the generator's raw output), the same everywhere.
        std::mt19937 rng(777);
        for (std::size_t i = slots.size() - 1; i > 0; --i) std::swap(slots[i], slots[rng() % (i + 1)]);
        return slots;
    }

    void Spawn(int n) {
        static const std::vector<std::pair<Vec3, Vec3>> slots = Slots();
        characters.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const auto& [at, street] = slots[static_cast<std::size_t>(i) % slots.size()];
            engine::SceneObject* c = tw->Instantiate(kTemplate, at, engine::LookRotation(street));
            if (!c) {
                std::fprintf(stderr, "crowd_bench: no '%s' template\n", kTemplate);
                std::exit(1);
            }
            characters.push_back(c);
        }
        for (std::size_t i = 0; i < characters.size(); ++i) {
            auto* m = characters[i]->AddComponent<CrowdMember>();
            m->everyone = &characters;
            m->index = i;
            m->walks = i % 2 == 1;
            m->street = slots[i % slots.size()].second;
            m->rays = &rays;
            m->hits = &hits;
        }
    }
};

// The frames that are measured; kept out of line so callgrind can count inside it alone.
[[gnu::noinline]] void StepFrames(engine::World& world, int frames) {
    for (int i = 0; i < frames; ++i) world.StepFixed();
}

constexpr int kSettleFrames = 60;  // the ragdolls switch off and everyone lands

void BM_CrowdFrame(benchmark::State& state) {
    engine::LogCapture quiet;
    Crowd crowd;
    crowd.Spawn(static_cast<int>(state.range(0)));
    crowd.tw.Frames(kSettleFrames);
    crowd.rays = crowd.hits = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        StepFrames(crowd.tw.world(), 1);
        ++frames;
    }
    state.counters["rays/frame"] = double(crowd.rays) / double(frames ? frames : 1);
    state.counters["hit%"] = 100.0 * double(crowd.hits) / double(crowd.rays ? crowd.rays : 1);
}

void BM_CrowdSpawn(benchmark::State& state) {
    engine::LogCapture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto crowd = std::make_unique<Crowd>();
        state.ResumeTiming();
        crowd->Spawn(static_cast<int>(state.range(0)));
        crowd->tw.Frame();
        state.PauseTiming();
        crowd.reset();
        state.ResumeTiming();
    }
}

// Instruction counting: see the header.
int CountFrames(int frames, int characters) {
    engine::LogCapture quiet;
    Crowd crowd;
    const auto start = std::chrono::steady_clock::now();
    crowd.Spawn(characters);
    crowd.tw.Frame();
    const double spawnMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    crowd.tw.Frames(kSettleFrames - 1);
    crowd.rays = crowd.hits = 0;
    StepFrames(crowd.tw.world(), frames);
    std::printf("%d characters: spawned in %.1f ms; %d frames counted, %.1f rays a frame, %.1f%% hit\n",
                characters, spawnMs, frames, double(crowd.rays) / frames,
                100.0 * double(crowd.hits) / double(crowd.rays ? crowd.rays : 1));
    return 0;
}

}  // namespace

BENCHMARK(BM_CrowdFrame)->Arg(60)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdSpawn)->Arg(60)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    int frames = 0, characters = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--count-frames")) frames = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--characters")) characters = std::atoi(argv[i + 1]);
    }
    if (frames > 0) return CountFrames(frames, characters);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
