// Target finding at crowd sizes beyond the match's 60: N armed characters stand on the
// streets of the benchmarks' city (about 400 buildings in a 160 m square), facing
// every way, each with an aim module like the bots' (view test on, 18 m, 90 degrees,
// the level's layer blocking). One frame ticks every module once, in roster order.
//
//   BM_AimTick/N         "Time" is the cost of one frame's TickFindTarget calls, all N
//                        of them; ns/char divides it by N. Searches cost most: a
//                        search runs the view test and sight lines on everyone in
//                        range, and how many are in range grows with the crowd's
//                        density (the in range counter), not with N as such.
//   BM_AimTickSparse/N   the same with the street area grown with N (same density as
//                        60 in the town): what is left is the cost that N itself adds.
//   BM_GetClosest/N      every character asks the roster for everyone within 18 m;
//                        ...Sparse/N with the area grown as above.
//   BM_GetClosestScan/N  the same answer from a scan of the whole roster, for scale.
//
// Only the measured calls are timed (manual time), not the rest of the frame. For
// instruction counts, without benchmark flags but with
//   valgrind --tool=callgrind --toggle-collect='*MeasuredCalls*' ./build/release/bench/aim_bench
//       --count-frames 60 --characters 1000 [--work aim|closest|scan] [--sparse]
// the program builds that town, settles it for a second and counts the measured calls
// of the next frames alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchCity.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/ai/AimModule.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;
using nlohmann::json;

constexpr float kRange = 18;

json CharacterTemplate() {
    return {{"name", "AimBenchCharacter"},
            {"layer", 8},
            {"components",
             {{{"type", "CapsuleCollider"}, {"Radius", 0.35}, {"Height", 1.8}, {"Center", {0, 0.9, 0}}},
              {{"type", "CharacterParameters"}, {"CheckVisibilitySockets", {"Head", "Chest", "Pelvis"}}},
              {{"type", "AIModule.AimModule"},
               {"SeeTargetLogic", true},
               {"MaxAimingDistance", kRange},
               {"SeeTargetAngle", 90},
               {"MaxAimSpeed", 70},
               {"Char", "."},
               {"RaycastSocket", "Eye"},
               {"FiringSocket", "Muzzle"},
               {"VisMask", {0}},
               {"BulletSpeed", 60},
               {"DistanceForwardFixer", {{0, 0}, {324, 10.8}, {900, 18}}}}}},
            {"children",
             {{{"name", "Head"}, {"position", {0, 1.72, 0}}},
              {{"name", "Chest"}, {"position", {0, 1.3, 0}}},
              {{"name", "Pelvis"}, {"position", {0, 0.95, 0}}},
              {{"name", "Eye"}, {"position", {0, 1.72, 0.1}}},
              {{"name", "Muzzle"}, {"position", {0.22, 1.33, 0.87}}}}}};
}

json SceneJson() {
    return {{"scene", "AimBench"},
            {"objects",
             {{{"name", "Managers"},
               {"components",
                {{{"type", "CharactersManager"}, {"NeedGenerate", false}, {"PlayersCount", 0}},
                 {{"type", "AIModule.NicknameGenerator"}, {"Names", {"Bench"}}},
                 {{"type", "RedZoneController"}, {"CurrentRadius", 100000}}}}}}}};
}

// What one frame measures; run by a component so that the calls happen inside a frame,
// as the bots' are.
enum class Work { Aim, Closest, ClosestScan };

struct Totals {
    double ns = 0;
    std::uint64_t frames = 0, held = 0, found = 0;
};

class Driver : public engine::Component {
public:
    Work work = Work::Aim;
    bool measuring = false;
    Totals* totals = nullptr;
    std::vector<CharacterParameters*> people;
    std::vector<AIModule::AimModule*> aims;

    void Update() override {
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t held = 0, found = 0;
        if (measuring)
            MeasuredCalls(*this, held, found);
        else
            Calls(*this, held, found);
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(found);
        if (!measuring) return;
        totals->ns += ns;
        ++totals->frames;
        totals->held += held;
        totals->found += found;
    }

    // The calls of the measured frames; kept out of line so callgrind can count inside
    // it alone.
    [[gnu::noinline]] static void MeasuredCalls(Driver& d, std::uint64_t& held, std::uint64_t& found) {
        Calls(d, held, found);
    }
    static void Calls(Driver& d, std::uint64_t& held, std::uint64_t& found) {
        CharactersManager& roster = *CharactersManager::Instance();
        switch (d.work) {
            case Work::Aim:
                for (AIModule::AimModule* a : d.aims) held += a->TickFindTarget();
                break;
            case Work::Closest:
                for (CharacterParameters* c : d.people) found += roster.GetClosest(*c, kRange).size();
                break;
            case Work::ClosestScan:
                for (CharacterParameters* c : d.people) found += Scan(roster, *c);
                break;
        }
    }

    // The scan GetClosest did before the grid, for comparison.
    static std::size_t Scan(const CharactersManager& roster, const CharacterParameters& looker) {
        std::vector<CharacterParameters*> result;
        const Vec3 from = looker.GetTransform().Position();
        for (const auto& ref : roster.Characters) {
            CharacterParameters* c = ref.Get();
            if (!c || c == &looker || !(c->CurrentHealth > 0)) continue;
            Vec3 d = c->GetTransform().Position() - from;
            d.y = 0;
            if (glm::dot(d, d) < kRange * kRange) result.push_back(c);
        }
        return result.size();
    }
};

struct Town {
    testing_support::TestWorld tw{{.withPhysics = true}};
    Driver* driver = nullptr;
    Totals totals;
    double inRange = 0;  // characters within 18 m of a character, on average

    // `spread`: the street grid is scaled by this (1: the city's own streets).
    Town(int n, Work work, float spread) {
        tw.AddTemplate(CharacterTemplate().dump());
        tw.AddScene(SceneJson().dump());
        tw->LoadSceneNow("AimBench");
        std::mt19937 rng(12345);
        bench_support::BuildBoxCity(tw, rng);
        if (spread > 1) {
            // Walls beyond the city too, so the sparse crowd keeps the same cover.
            for (int copy = 1; copy < int(std::ceil(spread * spread)); ++copy) {
                const float ox = 160.0f * float(copy % 4), oz = 160.0f * float(copy / 4);
                for (int i = 0; i < 400; ++i) {
                    engine::SceneObject* o = tw.Create("Building");
                    std::uniform_real_distribution<float> u(0, 1);
                    const float h = 4 + 21 * u(rng);
                    o->GetTransform().SetPosition(
                        {ox - 76 + bench_support::kCityPitch * float(i % 20), h / 2, oz - 76 + bench_support::kCityPitch * float(i / 20)});
                    o->AddComponent<engine::BoxCollider>()->SetSize({4.5f + 1.5f * u(rng), h, 4.5f + 1.5f * u(rng)});
                }
            }
        }
        CharactersManager& roster = *CharactersManager::Instance();
        driver = tw.Create("Driver")->AddComponent<Driver>();
        driver->work = work;
        driver->totals = &totals;
        std::uniform_real_distribution<float> u(0, 1);
        const int tiles = std::max(1, int(std::ceil(spread * spread)));
        for (int i = 0; i < n; ++i) {
            // On a street of a tile, off the crossings, facing anywhere.
            const int tile = i % tiles;
            const float ox = 160.0f * float(tile % 4), oz = 160.0f * float(tile / 4);
            const float across = -80 + bench_support::kCityPitch * float(int(u(rng) * 21));
            const float along = -79 + 158 * u(rng);
            const Vec3 at = u(rng) < 0.5f ? Vec3(ox + along, 0, oz + across) : Vec3(ox + across, 0, oz + along);
            engine::SceneObject* o =
                tw->Instantiate("AimBenchCharacter", at, engine::QuatFromEuler({0, 360 * u(rng), 0}));
            auto* c = o ? o->GetComponent<CharacterParameters>() : nullptr;
            if (!c) {
                std::fprintf(stderr, "aim_bench: the character template did not build\n");
                std::exit(1);
            }
            roster.Characters.push_back(CharactersManager::CharacterRef(c));
            driver->people.push_back(c);
            driver->aims.push_back(o->GetComponent<AIModule::AimModule>());
        }
        std::uint64_t near = 0;
        for (CharacterParameters* c : driver->people) near += Driver::Scan(roster, *c);
        inRange = double(near) / double(std::max(1, n));
        // Everyone's first frame, and a second of searching and turning.
        tw.Frames(60);
        driver->measuring = true;
    }
};

void Run(benchmark::State& state, Work work, float spread) {
    engine::LogCapture quiet;
    const int n = static_cast<int>(state.range(0));
    Town town(n, work, spread);
    for (auto _ : state) {
        const double before = town.totals.ns;
        town.tw.Frame();
        state.SetIterationTime((town.totals.ns - before) * 1e-9);
    }
    const Totals& t = town.totals;
    const double frames = double(t.frames ? t.frames : 1);
    state.counters["ns/char"] = t.ns / frames / n;
    state.counters["in range"] = town.inRange;
    if (work == Work::Aim) state.counters["held%"] = 100.0 * double(t.held) / frames / n;
}

void BM_AimTick(benchmark::State& state) { Run(state, Work::Aim, 1); }
// 60 per town: the area grows with N.
void BM_AimTickSparse(benchmark::State& state) { Run(state, Work::Aim, std::sqrt(float(state.range(0)) / 60)); }
void BM_GetClosest(benchmark::State& state) { Run(state, Work::Closest, 1); }
void BM_GetClosestSparse(benchmark::State& state) { Run(state, Work::Closest, std::sqrt(float(state.range(0)) / 60)); }
void BM_GetClosestScan(benchmark::State& state) { Run(state, Work::ClosestScan, 1); }

// Instruction counting: see the header.
int CountFrames(int frames, int characters, Work work, bool sparse) {
    engine::LogCapture quiet;
    Town town(characters, work, sparse ? std::sqrt(float(characters) / 60) : 1.0f);
    town.tw.Frames(frames);
    const Totals& t = town.totals;
    std::printf("%d characters%s: %d frames counted, %.1f within 18 m of each, %.1f%% holding a target\n",
                characters, sparse ? " (spread)" : "", frames, town.inRange,
                100.0 * double(t.held) / double(t.frames ? t.frames : 1) / characters);
    return 0;
}

}  // namespace

BENCHMARK(BM_AimTick)->Arg(60)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AimTickSparse)->Arg(60)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetClosest)->Arg(60)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetClosestSparse)->Arg(60)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetClosestScan)->Arg(60)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    int frames = 0, characters = 60;
    Work work = Work::Aim;
    bool sparse = false;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (value && !std::strcmp(argv[i], "--count-frames")) frames = std::atoi(argv[i + 1]);
        if (value && !std::strcmp(argv[i], "--characters")) characters = std::atoi(argv[i + 1]);
        if (value && !std::strcmp(argv[i], "--work")) {
            const std::string w = argv[i + 1];
            work = w == "closest" ? Work::Closest : w == "scan" ? Work::ClosestScan : Work::Aim;
        }
        if (!std::strcmp(argv[i], "--sparse")) sparse = true;
    }
    if (frames > 0) return CountFrames(frames, characters, work, sparse);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
