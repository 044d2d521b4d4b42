// The game's executable. Runs a match headless from a seed and prints what happens:
// the roster, each death, the result. Same seed, same output.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/MatchReporter.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/TweenManager.h"
#include "game/GameComponents.h"

#ifndef BATTLE_CONTENT_DIR
#define BATTLE_CONTENT_DIR "content"
#endif

int main(int argc, char** argv) {
    CLI::App cli{"Battle: one player and 59 bots in a shrinking zone."};
    bool headless = false;
    std::uint64_t seed = 1;
    float seconds = 600;
    std::string scene = "VuzoruVaredoRozo";
    std::string content = BATTLE_CONTENT_DIR;
    bool verbose = false;
    cli.add_flag("--headless", headless, "Run without a window (the only mode of this build)");
    cli.add_option("--seed", seed, "Seed of the shared random generator")->capture_default_str();
    cli.add_option("--seconds", seconds, "Game seconds to simulate at most")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    cli.add_option("--scene", scene, "Scene to play")->capture_default_str();
    cli.add_option("--content", content, "Content folder")->capture_default_str();
    cli.add_flag("--verbose", verbose, "Also print the game's log messages");
    CLI11_PARSE(cli, argc, argv);

    engine::Log::SetQuiet(!verbose);
    RegisterGameComponents();

    engine::WorldConfig config;
    config.seed = seed;
    config.contentDir = content;
    config.deterministicLoads = true;
    engine::TweenManager tweens;  // before the world, so it outlives the world's teardown
    engine::World world(config);
    world.AddSystem(&tweens);
    world.SetService(&tweens);
    engine::PhysicsWorld physics(world);  // after the world: it goes first at teardown
    if (!world.ContentFailure().empty()) {
        std::fprintf(stderr, "Cannot start: the content is broken (see above).\n");
        return 1;
    }
    const auto scenes = world.Content()->SceneNames();
    if (std::find(scenes.begin(), scenes.end(), scene) == scenes.end()) {
        std::string list;
        for (const auto& s : scenes) list += (list.empty() ? "" : ", ") + s;
        std::fprintf(stderr, "Unknown scene '%s'. Scenes: %s\n", scene.c_str(), list.c_str());
        return 1;
    }
    if (!world.LoadSceneNow("Startup")) return 1;

    auto load = world.LoadSceneAsync(scene);
    MatchReporter reporter(stdout);
    std::printf("Seed %llu, scene %s, up to %g s\n", static_cast<unsigned long long>(seed),
                scene.c_str(), static_cast<double>(seconds));
    std::fflush(stdout);
    while (world.GetClock().gameTime < seconds) {
        world.StepFixed();
        if (load->Failed()) {
            std::fprintf(stderr, "The scene '%s' could not be loaded (see above).\n", scene.c_str());
            return 1;
        }
        if (load->Done()) reporter.Observe(world);
        if (reporter.Finished()) break;
    }
    if (!reporter.Finished()) reporter.TimeUp(world);
    return 0;
}
