// What the minimap's picture of the battle city costs at load: the scene loaded as the
// game loads it, then the picture drawn straight down, read back and put into the
// sprite atlas, first (meshes and textures going up to the GL for the first time) and
// then again. Works with SDL_VIDEODRIVER=offscreen (no display).
//
//   map_picture_bench --pixels 1024 --runs 10
//   map_picture_bench --pixels 2048 --png city.png
//   map_picture_bench --frame-first    # a frame of the match drawn before the picture
#include <CLI/CLI.hpp>

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CityMap.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/ThreadTimes.h"
#include "engine/ui/SpriteAtlas.h"
#include "tests/support/TestWorld.h"

namespace {
// The steady clock cannot jump when the system time is set, so a span is never negative. The end
// is read at the call, so work done before calling Ms counts.
double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}
}  // namespace

// Three timings follow one load: the first picture alone, then `runs` full pictures, then `runs`
// that are drawn and read back but not put into the atlas. Exits with 1 if the window, a scene,
// the first picture or the PNG fails.
int main(int argc, char** argv) {
    CLI::App cli{"The minimap's city picture: its cost at load"};
    std::string scene = "VuzoruVaredoRozo", png;
    int pixels = kCityMapPixels, runs = 10;
    bool noShadows = false, frameFirst = false;
    cli.add_option("--scene", scene)->capture_default_str();
    cli.add_option("--pixels", pixels, "Picture pixels a side")->capture_default_str();
    // The check keeps runs at 1 or more: the medians, front() and back() below need a non-empty
    // list, and the CPU times are divided by runs.
    cli.add_option("--runs", runs, "Pictures drawn after the first")->capture_default_str()->check(CLI::PositiveNumber);
    cli.add_flag("--no-shadows", noShadows, "Draw the map without the sun's shadows");
    cli.add_flag("--frame-first", frameFirst,
                 "Draw one 1280x720 frame of the match first: what of the first picture's cost the first frame "
                 "would pay anyway (meshes going up to the GL)");
    cli.add_option("--png", png, "Write the picture to this PNG");
    // The macro returns from main itself on a bad argument or --help, so nothing below runs then.
    CLI11_PARSE(cli, argc, argv);

    engine::Log::SetQuiet(true);
    engine::KeepFreedHeapMemory();  // as the game does
    std::string error;
    // The window is declared before the world and the renderer, so it is destroyed after both of
    // them.
    auto window = engine::Window::Create(
        {.title = "map bench", .width = 64, .height = 64, .vsync = false, .resizable = false, .hidden = true}, error);
    if (!window) {
        std::fprintf(stderr, "No window: %s\n", error.c_str());
        return 1;
    }
    testing_support::TestWorld world({.withPhysics = true});
    if (!world->LoadSceneNow("Startup")) return 1;
    // The load advances while frames are stepped here. Either outcome ends the loop, so failure
    // has to be tested again after it.
    auto load = world->LoadSceneAsync(scene);
    while (!load->Done() && !load->Failed()) world.Frame();
    if (load->Failed()) return 1;
    engine::Renderer renderer(world.world(), window->IsGles());

    // The renderer is a system of the world for this one frame only. WaitForGpu comes before the
    // clock is read, so the figure includes the GPU's work and not just the submitting of it.
    if (frameFirst) {
        renderer.SetViewport(1280, 720);
        const auto frameStarted = std::chrono::steady_clock::now();
        world->AddSystem(&renderer);
        world.Frame();
        world->RemoveSystem(&renderer);
        renderer.WaitForGpu();
        std::printf("first frame of the match, 1280 x 720: %.1f ms\n", Ms(frameStarted));
    }
    engine::MapPictureOptions options = CityMapOptions(world.world());
    options.shadows = !noShadows;
    // Every call uses the same picture name and the current options, and leaves the reason for a
    // failure in `error`.
    auto add = [&] {
        return engine::AddTopDownPicture(world.world(), renderer, kCityMapPicture, engine::Vec3(0), kCityMapWidth,
                                         pixels, error, options);
    };
    // This has to stay ahead of the loops below, or the one-time uploads would already be paid for
    // when it is timed.
    auto started = std::chrono::steady_clock::now();
    if (!add()) {
        std::fprintf(stderr, "No picture: %s\n", error.c_str());
        return 1;
    }
    const double first = Ms(started);
    std::vector<double> again, drawOnly;
    // The two snapshots enclose only the loop of full pictures, so dividing their difference by
    // runs gives the cost of one.
    const engine::ThreadTimes cpuStart = engine::ThreadTimes::Now();
    for (int i = 0; i < runs; ++i) {
        started = std::chrono::steady_clock::now();
        add();
        again.push_back(Ms(started));
    }
    const engine::ThreadTimes cpuEnd = engine::ThreadTimes::Now();
    for (int i = 0; i < runs; ++i) {
        started = std::chrono::steady_clock::now();
        const engine::RgbaImage p =
            engine::DrawTopDownPicture(renderer, engine::Vec3(0), kCityMapWidth, pixels, options, error);
        // The time is taken while p is still alive, so freeing its pixels is not counted.
        drawOnly.push_back(Ms(started));
    }
    // Sorting puts the minimum first, the maximum last and the median at size / 2; with 10 runs
    // that is index 5, the upper of the two middle values.
    std::sort(again.begin(), again.end());
    std::sort(drawOnly.begin(), drawOnly.end());
    const engine::SpriteAtlas& atlas = engine::SpriteAtlas::Of(world.world());
    std::printf("GL: %s%s, scene %s, %d x %d picture of %.1f m%s\n", window->GlVersion().c_str(),
                window->IsGles() ? " (ES)" : "", scene.c_str(), pixels, pixels, kCityMapWidth,
                noShadows ? ", no shadows" : "");
    std::printf("first picture (meshes uploaded with it): %.1f ms\n", first);
    std::printf("again, %d runs: median %.1f ms, min %.1f, max %.1f; of which drawn and read back: median %.1f ms\n",
                runs, again[again.size() / 2], again.front(), again.back(), drawOnly[drawOnly.size() / 2]);
    if (cpuEnd.valid)
        std::printf("cpu ms a picture: main thread %.1f, other threads (the GL's) %.1f\n",
                    (cpuEnd.callingThreadMs - cpuStart.callingThreadMs) / runs,
                    (cpuEnd.otherThreadsMs - cpuStart.otherThreadsMs) / runs);
    std::printf("atlas %d x %d\n", atlas.Pixels().width, atlas.Pixels().height);
    if (!png.empty()) {
        // The PNG is taken from the atlas, so it shows the picture as stored there, not one from
        // the draw-only loop. The row stride is width * 4 bytes, one byte for each RGBA channel.
        const engine::RgbaImage* p = engine::SpriteAtlas::Of(world.world()).Picture(kCityMapPicture);
        if (!p || !stbi_write_png(png.c_str(), p->width, p->height, 4, p->rgba.data(), p->width * 4)) {
            std::fprintf(stderr, "Cannot write %s\n", png.c_str());
            return 1;
        }
    }
    return 0;
}
