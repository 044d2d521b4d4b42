#include "app/WindowedGame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/CityMap.h"
#include "app/MatchReporter.h"
#include "app/SpectatorCamera.h"
#include "app/WeaponGallery.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavigationService.h"
#include "game/GameStartup.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/render/ThreadTimes.h"
#include "engine/ui/OverlayText.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

struct FrameTimes {
    std::vector<double> ms;
    std::vector<int> drawCalls;
    engine::ThreadTimes firstCpu, lastCpu;  // at the ends of the first and last measured frames

    // Reads the thread times only at the ends: reading them costs a directory walk.
    void Add(double frameMs, int calls, bool last) {
        ms.push_back(frameMs);
        drawCalls.push_back(calls);
        if (ms.size() == 1) firstCpu = engine::ThreadTimes::Now();
        if (last) lastCpu = engine::ThreadTimes::Now();
    }
    void Print(std::FILE* out) const {
        if (ms.empty()) return;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double m : ms) sum += m;
        double calls = 0;
        for (int c : drawCalls) calls += c;
        const std::size_t p95 = std::min(sorted.size() - 1, static_cast<std::size_t>(sorted.size() * 0.95));
        std::fprintf(out, "Frames: %zu, mean %.2f ms, 95th percentile %.2f ms, draw calls %.1f a frame\n",
                     ms.size(), sum / static_cast<double>(ms.size()), sorted[p95],
                     calls / static_cast<double>(drawCalls.size()));
        // What a frame costs whatever else the machine runs: the game's thread, and the
        // GL's own threads (a software rasteriser's).
        if (firstCpu.valid && lastCpu.valid && ms.size() > 1) {
            const double frames = static_cast<double>(ms.size() - 1);
            std::fprintf(out, "CPU a frame: main thread %.2f ms, other threads %.2f ms\n",
                         (lastCpu.callingThreadMs - firstCpu.callingThreadMs) / frames,
                         (lastCpu.otherThreadsMs - firstCpu.otherThreadsMs) / frames);
        }
    }
};

}  // namespace

int RunWindowed(const WindowedOptions& o, std::string& error) {
    engine::KeepFreedHeapMemory();
    engine::WindowConfig wc;
    wc.width = o.width;
    wc.height = o.height;
    wc.windowed = o.windowed;
    wc.vsync = o.benchFrames == 0;  // measure the work, not the display's rate
    std::unique_ptr<engine::Window> window = engine::Window::Create(wc, error);
    if (!window) return -1;

    engine::StartOptions options;
    options.world.seed = o.seed;
    options.world.contentDir = o.content;
    options.world.deterministicLoads = false;  // the loading screen animates while it loads
    options.input = true;
    options.ui = true;
    std::unique_ptr<engine::World> started = StartGameWorld(options);
    engine::World& world = *started;
    if (!world.ContentFailure().empty()) {
        error = "the content is broken (see above)";
        return 1;
    }
    engine::Input& input = *world.GetService<engine::Input>();
    engine::UiSystem& ui = *world.GetService<engine::UiSystem>();
    engine::Renderer& renderer = world.EmplaceService<engine::Renderer>(world, window->IsGles());
    engine::UiRenderer uiRenderer;
    if (!uiRenderer.Init(window->IsGles(), error)) return 1;
    renderer.AddOverlayPass([&](const engine::OverlayContext& c) { uiRenderer.Draw(world, c.view.width, c.view.height); });
    engine::Platform platform(*window, input);
    // The swap of a frame waits for its last pixels; presented late, that wait overlaps
    // the next frame's game step and shadow pass.
    renderer.SetLatePresent([&platform] { platform.Present(); });

    if (!world.LoadSceneNow("Startup")) {
        error = "the start-up scene could not be loaded";
        return 1;
    }
    const float aspect = static_cast<float>(window->Width()) / static_cast<float>(std::max(window->Height(), 1));
    if (o.weaponGallery && !AddWeaponGallery(world, aspect, error)) return 1;
    const std::string scene = o.weaponGallery ? kWeaponGalleryScene : o.scene;
    auto load = world.LoadSceneAsync(scene);
    engine::OverlayTextConfig overlayConfig;
    overlayConfig.name = "FrameTimes";
    overlayConfig.visible = o.overlay;
    engine::OverlayText overlay = engine::OverlayText::Create(world, overlayConfig);
    MatchReporter reporter(stdout, true);
    std::printf("Seed %llu, scene %s in a %dx%d window (%s)\n", static_cast<unsigned long long>(o.seed),
                scene.c_str(), window->Width(), window->Height(), window->GlVersion().c_str());
    std::printf("Keys: Tab next character, F free camera (WASD, Q/E, arrows), F3 frame times, "
                "N navigation mesh and paths, F11 fullscreen, F12 screenshot, Esc quit\n");
    std::fflush(stdout);

    FrameTimes times;
    // Frames of the loaded scene before measuring; the loading screen's never count.
    const int warmUp = 30;
    int frame = 0;
    bool measured = false;  // the frame before this one is to be measured
    int measuredCalls = 0;
    engine::Handle<engine::Camera> watched;
    bool mapped = false;  // the minimap's picture of the city, drawn once the scene is there
    auto last = Clock::now();
    double smoothedMs = 16.7;
    while (!platform.QuitRequested()) {
        platform.PumpEvents(world);
        if (input.WasPressed(engine::Key::Escape)) break;
        const int w = platform.Width(), h = platform.Height();
        ui.SetScreenSize(w, h);
        renderer.SetViewport(w, h);
        if (input.WasPressed(engine::Key::F3)) overlay.SetVisible(!overlay.Visible());
        if (input.WasPressed(engine::Key::N))
            if (auto* nav = world.GetService<engine::NavigationService>()) {
                nav->SetDebugView(!nav->DebugView());
                engine::DebugDraw::Enabled = nav->DebugView();
            }

        // A frame's time runs from its start to the next one's: its step, its present
        // (presented late, in the next frame's drawing) and the loop's own work.
        const auto now = Clock::now();
        const double frameMs = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        if (measured) {
            times.Add(frameMs, measuredCalls, static_cast<int>(times.ms.size()) + 1 >= o.benchFrames);
            if (static_cast<int>(times.ms.size()) >= o.benchFrames) break;
        }
        smoothedMs += (frameMs - smoothedMs) * 0.1;
        world.Step(o.benchFrames > 0 ? 1.0f / 60.0f : static_cast<float>(frameMs / 1000));
        measured = o.benchFrames > 0 && load->Done() && ++frame > warmUp;
        measuredCalls = renderer.Stats().drawCalls;
        const bool lastFrame = (o.seconds > 0 && world.GetClock().gameTime >= o.seconds) ||
                               (measured && static_cast<int>(times.ms.size()) + 1 >= o.benchFrames);
        if (lastFrame && !o.screenshot.empty()) platform.SaveScreenshot(o.screenshot);  // not presented yet

        if (overlay.Visible()) {
            const engine::RenderStats& s = renderer.Stats();
            overlay.SetText(engine::Str("fps ", static_cast<int>(1000.0 / smoothedMs + 0.5), "   frame ",
                                        static_cast<int>(smoothedMs * 100) / 100.0, " ms\ndraw calls ", s.drawCalls,
                                        "   instances ", s.instances, "   particles ", s.particles, "\n",
                                        engine::FrameProfileText(world.Profile())));
        }
        if (load->Failed()) {
            error = "the scene '" + scene + "' could not be loaded (see above)";
            return 1;
        }
        if (load->Done()) {
            if (!mapped) {
                mapped = true;
                AddCityMapForMinimap(world, renderer);
            }
            reporter.Observe(world);
            // Watch the match once there is someone to watch. The main camera is looked
            // for again only when the one watched goes: the look-up walks every component.
            engine::Camera* cam = watched.Get();
            if (!cam || !cam->Enabled() || !cam->Object().ActiveInHierarchy()) {
                cam = engine::Camera::Main();
                if (cam && !cam->Object().GetComponent<SpectatorCamera>())
                    cam->Object().AddComponent<SpectatorCamera>()->startAt = o.follow;
                watched = engine::Handle<engine::Camera>(cam);
            }
        }
        if (o.seconds > 0 && world.GetClock().gameTime >= o.seconds) break;
    }
    renderer.SetLatePresent(nullptr);  // presents the last frame; the platform goes before the renderer
    times.Print(stdout);
    return 0;
}
