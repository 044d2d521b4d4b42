// Dead characters' ragdolls lying in the battle town, late in a match: the town of the
// battle scene (its ground, the City builder with the scene's own parameters, the loot
// and healing boxes: every static collider of the match map) and characters of the
// game's template, half of them helmeted, standing on spots spread over streets,
// squares and roofs. N of them die as the zone kills them (no blast; a helmet flies
// off first), spread over 5 s, and lie for 20 s; 20 others stand among them.
//
//   BM_SettledRagdolls/N   one headless frame (World::StepFixed) 20 s after the last
//                          death: "Time" is per frame; "awake" the dynamic bodies not
//                          asleep at the end, "stepped" those the fixed steps still
//                          move (not frozen at rest), "simulated" all the simulation's
//                          objects
//   BM_WalkersAmongRagdolls/N  the same with the 20 living walking to and fro among
//                          the dead at 3 m/s, as bots will
//   BM_FallingRagdolls/N   the first second after N die in one frame: "Time" is for
//                          the 60 frames, "per_frame" per frame
//   BM_WalkersAmongTriggers/N  the 20 walking among N trigger spheres lying about
//                          the town, as weapons and boxes do (no dead)
//
// As in crowd_bench, `--count-frames F --dead N [--phase settled|walking|falling]`
// instead sets up the case (settled by default) and runs its F frames inside
// StepFrames() only, for
//   valgrind --tool=callgrind --toggle-collect='*StepFrames*'
//       ./build/release/bench/ragdoll_bench --count-frames 300 --dead 60
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/GameStartup.h"
#include "game/core/CharacterParameters.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;
using nlohmann::json;

constexpr int kLiving = 20;
constexpr float kDyingSeconds = 5;
constexpr float kLyingSeconds = 20;
constexpr float kSpotPitch = 3;  // metres between candidate spots
constexpr float kWalkSpeed = 3;  // metres per second
constexpr float kLegSeconds = 3;  // walkers turn back after this long

json ReadJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "ragdoll_bench: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return json::parse(in);
}

// The match map's static world: the battle scene's objects that hold its colliders.
std::string TownScene() {
    const json battle = ReadJson(testing_support::ContentDir() + "/scenes/VuzoruVaredoRozo.json");
    json objects = json::array();
    for (const json& o : battle.at("objects")) {
        const std::string name = o.value("name", "");
        if (o.contains("builder") || name == "Ground" || name == "Drops" || name == "Healings") objects.push_back(o);
    }
    return json{{"scene", "RagdollBenchTown"}, {"objects", objects}}.dump();
}

// The character template without a brain, and the same with the soldiers' helmet.
std::vector<std::string> BodyTemplates() {
    const json characters = ReadJson(testing_support::ContentDir() + "/templates/characters.json");
    json helmet;
    for (const json& t : characters.at("templates"))
        if (t.value("name", "") == "BotSoldier")
            for (const json& c : t.at("children"))
                if (c.value("name", "") == "Helmet") helmet = c;
    if (helmet.is_null()) {
        std::fprintf(stderr, "ragdoll_bench: no helmet on the BotSoldier template\n");
        std::exit(1);
    }
    return {json{{"name", "BenchBody"}, {"base", "Character"}}.dump(),
            json{{"name", "BenchHelmeted"},
                 {"base", "Character"},
                 {"override", {{":CharacterParameters", {{"Helm", "Helmet"}}}}},
                 {"children", json::array({helmet})}}
                .dump()};
}

// Walks its character back and forth along one heading, as bots run about a fight.
class Walker : public engine::Component {
public:
    Vec3 heading{1, 0, 0};
    float clock = 0;

    void Update() override {
        clock += engine::Time::DeltaTime();
        auto* body = Object().GetComponent<engine::Rigidbody>();
        if (!body) return;
        const float way = std::fmod(clock, 2 * kLegSeconds) < kLegSeconds ? 1.0f : -1.0f;
        const Vec3 v = heading * (way * kWalkSpeed);
        body->SetVelocity({v.x, body->Velocity().y, v.z});
    }
};

struct Town {
    std::unique_ptr<engine::World> world;
    std::vector<CharacterParameters*> dead, living;

    Town() {
        engine::StartOptions options;
        options.world.contentDir = testing_support::ContentDir();
        options.navigation = false;  // nothing walks: the mesh would only cost set-up time
        world = StartGameWorld(options);
        engine::ContentLibrary& library = *world->Content();
        library.AddScene(library.ParseScene(json::parse(TownScene()), "(ragdoll bench)"));
        for (const std::string& t : BodyTemplates()) library.AddTemplateJson(json::parse(t), "(ragdoll bench)");
        if (!world->LoadSceneNow("RagdollBenchTown")) std::exit(1);
        world->StepFixed();
    }

    engine::PhysicsWorld& Physics() { return *world->GetService<engine::PhysicsWorld>(); }

    // Floors with room for a standing character, every few metres over the town, in a
    // fixed shuffle: streets, squares, the park and roofs alike.
    std::vector<Vec3> Spots() {
        engine::PhysicsWorld& physics = Physics();
        std::vector<Vec3> spots;
        for (float x = -84; x <= 84; x += kSpotPitch)
            for (float z = -84; z <= 84; z += kSpotPitch) {
                const auto floor = physics.Raycast({x, 40, z}, {0, -1, 0}, 45);
                if (!floor || floor->normal.y < 0.95f) continue;
                const Vec3 p = floor->point;
                std::vector<engine::Collider*> in;
                physics.OverlapSphere(p + Vec3(0, 0.45f, 0), 0.4f, engine::kAllLayers, false, in);
                if (!in.empty()) continue;
                physics.OverlapSphere(p + Vec3(0, 1.4f, 0), 0.4f, engine::kAllLayers, false, in);
                if (!in.empty()) continue;
                spots.push_back(p);
            }
        std::mt19937 rng(4242);
        for (std::size_t i = spots.size() - 1; i > 0; --i) std::swap(spots[i], spots[rng() % (i + 1)]);
        return spots;
    }

    void Spawn(int deadCount, int livingCount) {
        const std::vector<Vec3> spots = Spots();
        const std::size_t total = static_cast<std::size_t>(deadCount + livingCount);
        if (spots.size() < total) {
            std::fprintf(stderr, "ragdoll_bench: room for %zu characters, %zu asked\n", spots.size(), total);
            std::exit(1);
        }
        std::mt19937 rng(99);
        for (std::size_t i = 0; i < total; ++i) {
            const float yaw = static_cast<float>(rng() % 360);
            engine::SceneObject* o = world->Instantiate(i % 2 ? "BenchHelmeted" : "BenchBody", spots[i],
                                                        engine::QuatFromEuler({0, yaw, 0}));
            auto* c = o ? o->GetComponent<CharacterParameters>() : nullptr;
            if (!c) std::exit(1);
            (i < static_cast<std::size_t>(deadCount) ? dead : living).push_back(c);
        }
        Frames(1.0f);  // everyone stands, the limbs switch off
    }

    void Frames(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) world->StepFixed();
    }

    // Kills the dead list over `seconds`, frame by frame.
    void Kill(float seconds) {
        const int frames = std::max(1, static_cast<int>(seconds * 60));
        std::size_t next = 0;
        for (int f = 0; f < frames; ++f) {
            const std::size_t until = dead.size() * static_cast<std::size_t>(f + 1) / static_cast<std::size_t>(frames);
            for (; next < until; ++next) dead[next]->MakeDamage(1000, Vec3(0), nullptr);
            world->StepFixed();
        }
    }

    // The living walk to and fro, each along its own heading.
    void Walk() {
        std::mt19937 rng(7);
        for (CharacterParameters* c : living) {
            auto* w = c->Object().AddComponent<Walker>();
            const float a = 6.2831853f * static_cast<float>(rng() % 3600) / 3600;
            w->heading = Vec3(std::cos(a), 0, std::sin(a));
        }
    }

    // Trigger spheres of 1 m on free spots after the characters' ones, as loot lies.
    void ScatterTriggers(int count) {
        const std::vector<Vec3> spots = Spots();
        const std::size_t first = dead.size() + living.size();
        if (spots.size() < first + static_cast<std::size_t>(count)) {
            std::fprintf(stderr, "ragdoll_bench: room for %zu triggers, %d asked\n", spots.size() - first, count);
            std::exit(1);
        }
        for (int i = 0; i < count; ++i) {
            engine::SceneObject* o = world->CreateObject("Loot");
            o->GetTransform().SetPosition(spots[first + static_cast<std::size_t>(i)] + Vec3(0, 0.5f, 0));
            auto* c = o->AddComponent<engine::SphereCollider>();
            c->SetRadius(1);
            c->SetTrigger(true);
        }
    }

    int AwakeBodies() const {
        int awake = 0;
        for (const engine::Rigidbody* b : world->FindObjectsOfType<engine::Rigidbody>())
            if (!b->IsKinematic() && !b->IsSleeping()) ++awake;
        return awake;
    }
};

// The frames that are measured; kept out of line so callgrind can count inside it alone.
[[gnu::noinline]] void StepFrames(engine::World& world, int frames) {
    for (int i = 0; i < frames; ++i) world.StepFixed();
}

void Report(benchmark::State& state, Town& town) {
    state.counters["awake"] = town.AwakeBodies();
    state.counters["simulated"] = static_cast<double>(town.Physics().SimulatedObjectCount());
    state.counters["stepped"] = static_cast<double>(town.Physics().SteppedBodyCount());
}

void BM_SettledRagdolls(benchmark::State& state) {
    engine::LogCapture quiet;
    Town town;
    town.Spawn(static_cast<int>(state.range(0)), kLiving);
    town.Kill(kDyingSeconds);
    town.Frames(kLyingSeconds);
    for (auto _ : state) StepFrames(*town.world, 1);
    Report(state, town);
}

void BM_WalkersAmongRagdolls(benchmark::State& state) {
    engine::LogCapture quiet;
    Town town;
    town.Spawn(static_cast<int>(state.range(0)), kLiving);
    town.Kill(kDyingSeconds);
    town.Frames(kLyingSeconds);
    town.Walk();
    town.Frames(2 * kLegSeconds);
    for (auto _ : state) StepFrames(*town.world, 1);
    Report(state, town);
}

void BM_WalkersAmongTriggers(benchmark::State& state) {
    engine::LogCapture quiet;
    Town town;
    town.Spawn(0, kLiving);
    town.ScatterTriggers(static_cast<int>(state.range(0)));
    town.Walk();
    town.Frames(2 * kLegSeconds);
    for (auto _ : state) StepFrames(*town.world, 1);
    Report(state, town);
}

void BM_FallingRagdolls(benchmark::State& state) {
    engine::LogCapture quiet;
    constexpr int kFrames = 60;
    for (auto _ : state) {
        state.PauseTiming();
        auto town = std::make_unique<Town>();
        town->Spawn(static_cast<int>(state.range(0)), kLiving);
        town->Kill(0);
        state.ResumeTiming();
        StepFrames(*town->world, kFrames);
        state.PauseTiming();
        town.reset();
        state.ResumeTiming();
    }
    // Seconds per frame (shown with its SI prefix: "420u" is 420 us).
    state.counters["per_frame"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Instruction counting: see the header.
int CountFrames(int frames, int deadCount, const std::string& phase) {
    engine::LogCapture quiet;
    Town town;
    town.Spawn(deadCount, kLiving);
    if (phase == "falling") {
        town.Kill(0);
    } else {
        town.Kill(kDyingSeconds);
        town.Frames(kLyingSeconds);
        if (phase == "walking") {
            town.Walk();
            town.Frames(2 * kLegSeconds);
        } else if (phase != "settled") {
            std::fprintf(stderr, "ragdoll_bench: --phase is settled, walking or falling\n");
            return 2;
        }
    }
    StepFrames(*town.world, frames);
    std::printf("%d dead, %d living, %s: %d frames counted, %d bodies awake, %zu stepped, %zu simulated objects\n",
                deadCount, kLiving, phase.c_str(), frames, town.AwakeBodies(), town.Physics().SteppedBodyCount(),
                town.Physics().SimulatedObjectCount());
    return 0;
}

}  // namespace

BENCHMARK(BM_SettledRagdolls)->Arg(0)->Arg(20)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkersAmongRagdolls)->Arg(0)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkersAmongTriggers)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallingRagdolls)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    int frames = 0, deadCount = 60;
    std::string phase = "settled";
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--count-frames")) frames = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--dead")) deadCount = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--phase")) phase = argv[i + 1];
    }
    if (frames > 0) return CountFrames(frames, deadCount, phase);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
