// Navigation on the benchmarks' box city (a 300 m ground, about 400 buildings):
//
//   BM_NavBuild          building the tiled mesh from the copied geometry (what the
//                        loading thread does uncached), roof links included
//   BM_NavCachedLoad     the same scene through the disk cache: copying the geometry,
//                        reading the file and installing the tiles
//   BM_NavRebuild/N      RebuildArea after a change at runtime, alternately made and
//                        undone: /1 a crate in the middle of a tile, /4 a wall across
//                        the corner of four; "ms_per_tile" is the time per rebuilt tile,
//                        collect/build/install_ms the phases of one rebuild
//   BM_NavPath           one path query between two random street points
//   BM_CrowdTick/N       one crowd step (NavigationService::Update) with N agents walking
//                        to random destinations, a new one as each arrives;
//                        "per_agent" is the time per agent
//
// The cache goes to a temporary folder, never the user's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/BenchCity.h"
#include "engine/core/Random.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuild.h"
#include "engine/nav/NavMeshModifier.h"
#include "engine/nav/NavigationService.h"
#include "game/GameStartup.h"

namespace {

std::string CacheDir() {
    static const std::string dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("nav_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

std::unique_ptr<engine::World> CityWorld(bool useCache, int maxAgents = 256) {
    engine::StartOptions o;
    o.world.contentDir = "";
    o.physics = false;
    o.navigationSettings.useCache = useCache;
    o.navigationSettings.cacheFolder = CacheDir();
    o.navigationSettings.maxAgents = maxAgents;
    auto w = StartGameWorld(o);
    std::mt19937 rng(42);
    bench_support::BuildBoxCity(*w, rng);
    return w;
}

void BM_NavBuild(benchmark::State& state) {
    auto w = CityWorld(false);
    const engine::NavGeometry g = engine::CollectNavGeometry(w->ContentScene().Roots());
    const engine::NavBuildSettings settings;
    std::size_t tiles = 0;
    for (auto _ : state) {
        engine::NavMeshData d = engine::BuildNavMesh(g, settings);
        tiles = d.tiles.size();
        benchmark::DoNotOptimize(d);
    }
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["triangles"] = static_cast<double>(g.TriangleCount());
}
BENCHMARK(BM_NavBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NavCachedLoad(benchmark::State& state) {
    auto w = CityWorld(true);
    engine::NavigationService& nav = *w->GetService<engine::NavigationService>();
    nav.Build(w->ContentScene().Roots(), "BenchCity");  // fills the cache
    for (auto _ : state) {
        nav.Build(w->ContentScene().Roots(), "BenchCity");
        if (!nav.LastBuild().fromCache) state.SkipWithError("the cache was not used");
    }
}
BENCHMARK(BM_NavCachedLoad)->Unit(benchmark::kMillisecond);

void BM_NavRebuild(benchmark::State& state) {
    auto w = CityWorld(false);
    engine::NavigationService& nav = *w->GetService<engine::NavigationService>();
    nav.Build(w->ContentScene().Roots(), "BenchCity");
    // The city's tiles are 28.8 m from its ground's corner at -150: tile 5 spans -6 to
    // 22.8 along x and z.
    const bool corner = state.range(0) == 4;
    engine::SceneObject* change = w->CreateObject("Change");
    change->GetTransform().SetPosition(corner ? engine::Vec3(-6, 1.5f, -6) : engine::Vec3(8.4f, 0.5f, 8.4f));
    change->AddComponent<engine::BoxCollider>()->SetSize(corner ? engine::Vec3(6, 3, 0.6f) : engine::Vec3(1));
    change->AddComponent<engine::NavMeshModifier>()->SetArea(engine::NavArea::Obstacle);
    const engine::NavBounds area = engine::NavStaticBounds(*change);
    bool on = true;
    double tiles = 0, collect = 0, build = 0, install = 0;
    for (auto _ : state) {
        on = !on;
        change->SetActive(on);
        const engine::NavRebuildReport& r = nav.RebuildArea(area);
        tiles += static_cast<double>(r.tiles.size());
        collect += r.collectMs, build += r.buildMs, install += r.installMs;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tiles"] = tiles / n;
    state.counters["ms_per_tile"] = (collect + build + install) / std::max(tiles, 1.0);
    state.counters["collect_ms"] = collect / n;
    state.counters["build_ms"] = build / n;
    state.counters["install_ms"] = install / n;
}
BENCHMARK(BM_NavRebuild)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_NavPath(benchmark::State& state) {
    auto w = CityWorld(true);
    engine::NavigationService& nav = *w->GetService<engine::NavigationService>();
    nav.Build(w->ContentScene().Roots(), "BenchCity");
    engine::Random random(9);
    std::vector<engine::Vec3> ends;
    for (int i = 0; i < 512; ++i) ends.push_back(*nav.RandomPoint(random, true));
    std::vector<engine::Vec3> corners;
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        found += nav.FindPath(ends[i % ends.size()], ends[(i + 1) % ends.size()], corners) ==
                 engine::NavPathStatus::Complete;
        ++i;
    }
    state.counters["complete"] = static_cast<double>(found) / static_cast<double>(i);
}
BENCHMARK(BM_NavPath)->Unit(benchmark::kMicrosecond);

void BM_CrowdTick(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto w = CityWorld(true, n);
    engine::NavigationService& nav = *w->GetService<engine::NavigationService>();
    nav.Build(w->ContentScene().Roots(), "BenchCity");
    engine::Random random(11);
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < n; ++i) {
        engine::SceneObject* o = w->CreateObject("Agent");
        o->GetTransform().SetPosition(*nav.RandomPoint(random, true));
        agents.push_back(o->AddComponent<engine::NavMeshAgent>());
        agents.back()->SetDestination(*nav.RandomPoint(random, true));
    }
    // Past the first requests, so the ticks measured are the steady walk.
    for (int i = 0; i < 120; ++i) nav.Update(1.0f / 60);
    for (auto _ : state) {
        for (engine::NavMeshAgent* a : agents)
            if (a->ReachedDestination()) a->SetDestination(*nav.RandomPoint(random, true));
        nav.Update(1.0f / 60);
    }
    state.counters["per_agent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdTick)->Arg(60)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(CacheDir());
    return 0;
}
