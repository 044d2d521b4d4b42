// Frame time and draw calls of a scene drawn by the renderer into a window, with the
// match running. Works with SDL_VIDEODRIVER=offscreen (no display) or under an X
// server; prints the GL in use, then per-frame figures over the measured frames.
//
//   render_frame_bench --scene Arena --width 1280 --height 720 --frames 300
//   render_frame_bench --scene VuzoruVaredoRozo --png city.png
//   render_frame_bench --scene VuzoruVaredoRozo --late-present   # presented as the game does
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ThreadTimes.h"
#include "tests/support/TestWorld.h"

namespace {
// Wall time and renderer counters of one measured frame, kept so the last and the busiest frame
// can be picked after the loop.
struct Sample {
    double frameMs, renderMs;
    int drawCalls, shadowDrawCalls, instances, particles;
    long long triangles, shadowTriangles;
};

// Sorts its own copy, so the caller's list keeps frame order; an empty list gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Takes the lower rank without interpolating: 300 samples at p 0.95 give 0.95 * 299 = 284.05,
    // so index 284. p must lie in 0..1 to keep the index in range.
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Renderer frame time on a content scene"};
    std::string scene = "Arena", png, shadows = "scene";
    int width = 1280, height = 720, frames = 300, warmup = 60;
    engine::RendererConfig config;
    cli.add_option("--scene", scene)->capture_default_str();
    cli.add_option("--width", width)->capture_default_str();
    cli.add_option("--height", height)->capture_default_str();
    cli.add_option("--frames", frames, "Frames measured")->capture_default_str();
    cli.add_option("--warmup", warmup, "Frames run before measuring")->capture_default_str();
    cli.add_option("--shadows", shadows, "scene, none, hard or soft")->capture_default_str();
    cli.add_option("--shadow-map", config.shadowMapSize, "Shadow map texels a side")->capture_default_str();
    cli.add_option("--png", png, "Write the last frame to this PNG");
    bool gles = false, late = false;
    cli.add_flag("--gles", gles, "Ask for OpenGL ES 3.0 instead of desktop GL");
    cli.add_flag("--late-present", late,
                 "Swap each frame when the next starts drawing, as the game does (no wait for the GL)");
    CLI11_PARSE(cli, argc, argv);

    engine::Log::SetQuiet(true);
    engine::KeepFreedHeapMemory();  // as the game does
    std::string error;
    // Vsync is off because a swap that waits for the display would hide any frame cost shorter
    // than the refresh period.
    auto window = engine::Window::Create({.title = "render bench", .width = width, .height = height,
                                          .vsync = false, .resizable = false, .hidden = false, .glesOnly = gles},
                                         error);
    if (!window) {
        std::fprintf(stderr, "No window: %s\n", error.c_str());
        return 1;
    }
    testing_support::TestWorld world({.withPhysics = true});
    // Declaration order matters here: locals are destroyed in reverse, so the renderer goes before
    // the world and the window it was built with.
    engine::Renderer renderer(world.world(), window->IsGles(), config);
    renderer.SetViewport(window->Width(), window->Height());
    if (late) renderer.SetLatePresent([&window] { window->Swap(); });
    // "scene", like any other unmatched text, takes no branch and sets no override.
    if (shadows == "none") renderer.OverrideShadows(true, engine::ShadowMode::None);
    else if (shadows == "hard") renderer.OverrideShadows(true, engine::ShadowMode::Hard);
    else if (shadows == "soft") renderer.OverrideShadows(true, engine::ShadowMode::Soft);

    if (!world->LoadSceneNow("Startup")) return 1;
    // Frames are stepped until the load is done or has failed. The renderer joins the world only
    // afterwards, so it draws none of them and they are not measured.
    auto load = world->LoadSceneAsync(scene);
    while (!load->Done() && !load->Failed()) world.Frame();
    if (load->Failed()) return 1;
    world->AddSystem(&renderer);

    std::vector<Sample> samples;
    engine::ThreadTimes cpuStart;
    auto last = std::chrono::steady_clock::now();
    // Warm-up frames go through the same steps but leave no sample: with the defaults i runs
    // 0..359, and 60..359 give the 300 samples.
    for (int i = 0; i < warmup + frames; ++i) {
        // Taken just before the first measured frame, so the CPU times span the same frames as the
        // samples.
        if (i == warmup) cpuStart = engine::ThreadTimes::Now();
        world.Frame();
        const bool lastFrame = i + 1 == warmup + frames;
        if (lastFrame && !png.empty()) {
            // The read must come before the swap, since GL leaves the back buffer undefined after
            // one. With late present this frame has not been swapped yet.
            const engine::Image img = engine::ReadFramebuffer(window->Width(), window->Height());
            stbi_flip_vertically_on_write(1);  // GL rows are bottom-up
            if (!stbi_write_png(png.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4))
                std::fprintf(stderr, "Cannot write %s\n", png.c_str());
        }
        // Swapping and then waiting puts the GL's work for this frame inside its own time. In late
        // mode the callback given to the renderer does the swap and nothing waits here.
        if (!late) {
            window->Swap();
            renderer.WaitForGpu();
        }
        const auto now = std::chrono::steady_clock::now();
        if (i >= warmup) {
            const engine::RenderStats& s = renderer.Stats();
            samples.push_back({std::chrono::duration<double, std::milli>(now - last).count(), s.cpuMs, s.drawCalls,
                               s.shadowDrawCalls, s.instances, s.particles, static_cast<long long>(s.triangles),
                               static_cast<long long>(s.shadowTriangles)});
        }
        // Each interval starts where the previous one ended, so no part of an iteration goes
        // untimed.
        last = now;
    }
    renderer.SetLatePresent(nullptr);
    const engine::ThreadTimes cpuEnd = engine::ThreadTimes::Now();
    // The world was handed the address of a local renderer, so it has to let go of it before main
    // returns.
    world->RemoveSystem(&renderer);

    std::vector<double> frame, render;
    for (const Sample& s : samples) {
        frame.push_back(s.frameMs);
        render.push_back(s.renderMs);
    }
    // The fps printed below is 1000 over this mean, not a mean of rates: frames of 10 and 20 ms
    // average 15 ms, which prints as 67 fps and not 75.
    const double mean = std::accumulate(frame.begin(), frame.end(), 0.0) / static_cast<double>(frame.size());
    const auto maxCalls = std::max_element(samples.begin(), samples.end(),
                                           [](const Sample& a, const Sample& b) { return a.drawCalls < b.drawCalls; });
    std::printf("GL: %s%s, %dx%d, scene %s, %d frames\n", window->GlVersion().c_str(),
                window->IsGles() ? " (ES)" : "", window->Width(), window->Height(), scene.c_str(), frames);
    std::printf("frame ms (%s): mean %.2f, median %.2f, p95 %.2f  (%.0f fps)\n",
                late ? "step + draw, swapped late" : "step + draw + swap + finish", mean, Percentile(frame, 0.5),
                Percentile(frame, 0.95), 1000.0 / mean);
    std::printf("Render() cpu ms: median %.2f, p95 %.2f\n", Percentile(render, 0.5), Percentile(render, 0.95));
    // Without valid thread times the line is left out; otherwise the totals are divided by the
    // measured frames alone.
    if (cpuEnd.valid)
        std::printf("cpu ms a frame: main thread %.2f, other threads (the GL's) %.2f\n",
                    (cpuEnd.callingThreadMs - cpuStart.callingThreadMs) / frames,
                    (cpuEnd.otherThreadsMs - cpuStart.otherThreadsMs) / frames);
    const Sample& end = samples.back();
    std::printf("draw calls: last %d (%d of them shadows), max %d; instances %d; particles %d; triangles %lld "
                "(%lld of them shadows)\n",
                end.drawCalls, end.shadowDrawCalls, maxCalls->drawCalls, end.instances, end.particles, end.triangles,
                end.shadowTriangles);
    return 0;
}
