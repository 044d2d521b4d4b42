// The headless battle: the town, its navigation mesh, the bots landing, fighting and
// running from the zone, exactly as `battle --headless` plays it.
//
//   BM_Match/60     the match scene as it is: the player and 59 bots
//   BM_Match/200    the same town with 200 and 1,000 characters: the extra bots come
//   BM_Match/1000   down at sockets spread over the whole ground (300 m square)
//
// One iteration plays the first kSeconds of a match (from the scene load) and reports
// "ms_per_frame" (wall time of one 1/60 s frame) and "x_realtime" (game seconds per
// wall second on one core), plus how many were still alive at the end. The mesh comes
// from a cache in a temporary folder, built once. `match_bench --profile N SECONDS
// [FROM]` prints the frame profiler's top entries for N characters instead (counted
// from game time FROM), with a line per 10 s of frame time and ragdolls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/startup/Startup.h"
#include "game/GameStartup.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr float kSeconds = 120;
constexpr float kFrame = 1.0f / 60.0f;

std::string CacheDir() {
    static const std::string dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("match_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

std::unique_ptr<engine::World> MatchWorld(int characters) {
    engine::StartOptions o;
    o.world.seed = 7;
    o.world.fixedDeltaTime = kFrame;
    o.world.contentDir = testing_support::ContentDir();
    o.world.deterministicLoads = true;
    o.navigationSettings.cacheFolder = CacheDir();
    o.navigationSettings.maxAgents = characters + 16;
    auto w = StartGameWorld(o);
    if (!w->LoadSceneNow("VuzoruVaredoRozo")) return nullptr;
    return w;
}

// Bots beyond the scene's 59, each at a socket of its own over the ground, the way the
// roster makes its own (same templates, added to the roster in order).
void AddBots(engine::World& w, int count) {
    CharactersManager* roster = CharactersManager::Instance();
    engine::Random random(99);
    static const char* kTemplates[] = {"BotRunner", "BotSoldier", "BotHeavy"};
    for (int i = 0; i < count; ++i) {
        // Made where it starts: made at the origin first, the whole crowd would pair up
        // there in the broadphase before the first step took it apart.
        const engine::Vec3 at{random.Range(-140.0f, 140.0f), random.Range(35.0f, 60.0f), random.Range(-140.0f, 140.0f)};
        engine::SceneObject* o = w.Instantiate(kTemplates[i % 3], at, engine::Quat(1, 0, 0, 0));
        o->GetTransform().SetLocalEulerAngles({0, random.Range(0.0f, 360.0f), 0});
        auto* cp = o->GetComponent<CharacterParameters>();
        roster->Characters.push_back(CharactersManager::CharacterRef(cp));
        roster->Enemies.push_back(CharactersManager::CharacterRef(cp));
    }
}

void BM_Match(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    engine::LogCapture quiet;
    std::size_t alive = 0;
    double wall = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = MatchWorld(characters);
        if (!w) {
            state.SkipWithError("the battle scene did not load");
            return;
        }
        w->StepFixed();  // the roster generates its 60 on its first frame
        if (characters > 60) AddBots(*w, characters - 60);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        frames = 0;
        while (w->GetClock().gameTime < kSeconds) {
            w->StepFixed();
            ++frames;
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        alive = CharactersManager::Instance()->Characters.size();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["ms_per_frame"] = wall * 1000 / frames;
    state.counters["x_realtime"] = kSeconds / wall;
    state.counters["alive_at_end"] = static_cast<double>(alive);
}
BENCHMARK(BM_Match)->Arg(60)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// `--profile N SECONDS [FROM]`: plays N characters for SECONDS with the frame profiler
// on (from game time FROM, 0 by default) and prints where the time went.
int Profile(int characters, float seconds, float from) {
    engine::LogCapture quiet;
    auto w = MatchWorld(characters);
    if (!w) return 1;
    w->StepFixed();
    if (characters > 60) AddBots(*w, characters - 60);
    w->Profiler().SetEnabled(from <= 0);
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double worst = 0;
    int worstFrame = 0;
    // The cost moves through a match (landing, the first fights, the few left): a line
    // per 10 s of game time shows where.
    constexpr int kWindowFrames = 600;
    std::string timeline;
    double windowMs = 0;
    while (w->GetClock().gameTime < seconds) {
        if (from > 0 && !w->Profiler().Enabled() && w->GetClock().gameTime >= from) w->Profiler().SetEnabled(true);
        const auto before = std::chrono::steady_clock::now();
        w->StepFixed();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        if (ms > worst) {
            worst = ms;
            worstFrame = frames;
        }
        windowMs += ms;
        if (++frames % kWindowFrames == 0) {
            char line[160];
            const CharactersManager* roster = CharactersManager::Instance();
            std::snprintf(line, sizeof line, "  %4.0f s  %7.3f ms a frame  %5zu alive  %4zu ragdolls moving  %4zu laid to rest\n",
                          w->GetClock().gameTime, windowMs / kWindowFrames, roster->Characters.size(),
                          roster->Ragdolls().Moving(), roster->Ragdolls().LaidToRest());
            timeline += line;
            windowMs = 0;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d characters, %d frames, %.3f ms a frame (worst %.1f ms, frame %d), %zu alive\n%s%s", characters,
                frames, wall * 1000 / frames, worst, worstFrame, CharactersManager::Instance()->Characters.size(),
                timeline.c_str(), w->Profiler().Format(30).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--profile")
        return Profile(std::atoi(argv[2]), std::stof(argv[3]), argc == 5 ? std::stof(argv[4]) : 0.0f);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
