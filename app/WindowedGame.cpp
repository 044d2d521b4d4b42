#include "app/WindowedGame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CityMap.h"
#include "app/FrameTimes.h"
#include "app/MatchReporter.h"
#include "app/SpectatorCamera.h"
#include "app/WeaponGallery.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/nav/NavigationService.h"
#include "engine/platform/Platform.h"
#include "engine/platform/UserFolders.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/ui/OverlayText.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSystem.h"
#include "game/GameStartup.h"
#include "game/analytics/EventLogSink.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "app/FlowWatch.h"
#include "game/frontend/FlowPilot.h"
#include "game/player/Autopilot.h"
#include "game/player/CameraController.h"
#include "game/player/CharacterController3d.h"
#include "game/core/UIManager.h"
#include "game/ui/HUD.h"
#include "game/ui/PauseMenu.h"
#include "game/weapons/WeaponController.h"

namespace {

using Clock = std::chrono::steady_clock;

// Everything a windowed run stands on, made in dependency order and torn down in
// the reverse: the window outlives the GL objects, the World its services.
struct Session {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::World> world;
    engine::Renderer* renderer = nullptr;  // a service of the world
    std::unique_ptr<engine::UiRenderer> uiRenderer;
    std::unique_ptr<engine::Platform> platform;
    Autopilot pilot;
    std::unique_ptr<FlowPilot> flow;

    ~Session() {
        if (renderer) renderer->SetLatePresent(nullptr);  // presents the last frame; the platform goes first
        platform.reset();
        if (world) {
            world->RemoveSystem(&pilot);
            if (flow) world->RemoveSystem(flow.get());
        }
    }
};

bool Open(const WindowedOptions& o, Session& s, std::string& error) {
    engine::KeepFreedHeapMemory();
    engine::WindowConfig wc;
    wc.width = o.width;
    wc.height = o.height;
    wc.windowed = o.windowed;
    wc.vsync = o.benchFrames == 0;  // measure the work, not the display's rate
    s.window = engine::Window::Create(wc, error);
    if (!s.window) return false;

    engine::StartOptions options;
    options.world.seed = o.seed;
    options.world.contentDir = o.content;
    // The loading screen animates while it loads; a script wants the headless runner's
    // frames exactly, so it loads as headless runs do.
    options.world.deterministicLoads = !o.script.empty();
    options.input = true;
    options.ui = true;
    options.preferencesFolder = o.dataDir;
    options.http = true;  // the session pings of the start-up scene
    s.world = StartGameWorld(options);
    // A played match keeps its analytics in the user's state folder; scripted and
    // headless runs (tests, sweeps) send theirs to the log only.
    if (o.script.empty()) InstallEventLog(*s.world, engine::StateFolder());
    if (!s.world->ContentFailure().empty()) {
        error = "the content is broken (see above)";
        return false;
    }
    engine::World& world = *s.world;
    if (o.autopilot) world.AddSystem(&s.pilot);  // after input and the UI: its axes win
    if (o.autopilot && o.scene.empty()) {
        s.flow = std::make_unique<FlowPilot>(1000);
        world.AddSystem(s.flow.get());
    }
    // Shadows reach 45 m: past that the fog of the walking view (which starts half-way
    // to its 110 m far clip) has taken most of them, and the shadow pass is the part of
    // a frame a software rasteriser's one vertex thread spends most on.
    engine::RendererConfig rc;
    rc.shadowDistance = 45;
    s.renderer = &world.EmplaceService<engine::Renderer>(world, s.window->IsGles(), rc);
    s.uiRenderer = std::make_unique<engine::UiRenderer>();
    if (!s.uiRenderer->Init(s.window->IsGles(), error)) return false;
    engine::UiRenderer* ui = s.uiRenderer.get();
    s.renderer->AddOverlayPass(
        [ui, &world](const engine::OverlayContext& c) { ui->Draw(world, c.view.width, c.view.height); });
    s.platform = std::make_unique<engine::Platform>(*s.window, *world.GetService<engine::Input>());
    // The swap of a frame waits for its last pixels; presented late, that wait overlaps
    // the next frame's game step and shadow pass.
    engine::Platform* platform = s.platform.get();
    s.renderer->SetLatePresent([platform] { platform->Present(); });
    return true;
}

// Which camera the frame is seen through. A match with a player is seen through the
// player's rig unless spectating; other scenes, and spectators, get a SpectatorCamera.
class ViewChoice {
public:
    explicit ViewChoice(const WindowedOptions& o)
        : _spectate(o.spectate || o.follow > 0), _follow(o.follow), _flow(o.scene.empty()) {}

    // Called every frame once the scene has loaded; looks cameras up only when the one
    // in use goes (the look-up walks every component).
    void Update(engine::World& world, engine::Renderer& renderer) {
        engine::Camera* cam = _camera.Get();
        if (cam && cam->Enabled() && cam->Object().ActiveInHierarchy()) return;
        cam = engine::Camera::Main();
        const bool playerRig = cam && cam->Object().GetTransform().Parent() &&
                               cam->Object().GetTransform().Parent()->Object().GetComponent<CameraController>();
        if (cam && playerRig && _spectate) {
            // A camera of its own: the player's rig keeps its framings untouched.
            engine::SceneObject* o = world.CreateObject("Spectator Camera");
            o->GetTransform().SetPosition(cam->GetTransform().Position());
            o->GetTransform().SetRotation(cam->GetTransform().Rotation());
            engine::Camera* own = o->AddComponent<engine::Camera>();
            own->farClip = 400;
            o->AddComponent<SpectatorCamera>()->startAt = _follow;
            cam = own;
        } else if (cam && !playerRig && !_flow && !cam->Object().GetComponent<SpectatorCamera>()) {
            // Scenes started directly for development are watched; the game's own
            // screens (the lobby) keep their camera still.
            cam->Object().AddComponent<SpectatorCamera>()->startAt = _follow;
        }
        renderer.SetCamera(cam);
        _camera = engine::Handle<engine::Camera>(cam);
    }
    bool Spectating() const { return _spectate; }

private:
    bool _spectate;
    int _follow;
    bool _flow;
    engine::Handle<engine::Camera> _camera;
};

// One line for a screenshot of a scripted run: where the player stood and what it held.
void PrintShot(engine::World& world, const std::string& file) {
    std::printf("%8.2f s  shot %s", world.GetClock().gameTime, file.c_str());
    if (CharactersManager* roster = CharactersManager::Find())
        if (CharacterParameters* p = roster->Player.Get()) {
            const engine::Vec3 at = p->GetTransform().Position();
            const engine::Vec3 f = p->GetTransform().Forward();
            std::printf(": player at %.2f %.2f %.2f heading %.1f, health %.0f, %s", at.x, at.y, at.z,
                        std::atan2(f.x, f.z) * 57.29578, p->CurrentHealth, p->death ? "dead" : "alive");
            if (const auto* pc = p->Object().GetComponent<CharacterController3d>(); pc && pc->Firing())
                std::printf(", firing");
            if (const HUD* hud = UI::UIManager::CurrentHud()) {
                if (hud->ZoneHitRunning()) std::printf(", zone warning");
                if (hud->PickWeaponShown()) std::printf(", pick button");
                if (hud->OpenBoxShown()) std::printf(", open button");
            }
        }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int RunWindowed(const WindowedOptions& o, std::string& error) {
    engine::InputScript script;
    if (!o.script.empty() && !script.Load(o.script, error)) return 1;
    Session s;
    if (!Open(o, s, error)) return s.window ? 1 : -1;
    engine::World& world = *s.world;
    engine::Renderer& renderer = *s.renderer;
    engine::Platform& platform = *s.platform;
    engine::Input& input = *world.GetService<engine::Input>();
    engine::UiSystem& ui = *world.GetService<engine::UiSystem>();

    if (!world.LoadSceneNow("Startup")) {
        error = "the start-up scene could not be loaded";
        return 1;
    }
    const float aspect = static_cast<float>(s.window->Width()) / static_cast<float>(std::max(s.window->Height(), 1));
    if (o.weaponGallery && !AddWeaponGallery(world, aspect, error)) return 1;
    // Without a scene the start-up scene's coordinator leads on to the lobby by itself.
    const bool flow = o.scene.empty() && !o.weaponGallery;
    const std::string scene = o.weaponGallery ? kWeaponGalleryScene : o.scene;
    std::shared_ptr<engine::SceneLoad> load;
    if (!flow) load = world.LoadSceneAsync(scene);
    engine::OverlayTextConfig overlayConfig;
    overlayConfig.name = "FrameTimes";
    overlayConfig.visible = o.overlay;
    engine::OverlayText overlay = engine::OverlayText::Create(world, overlayConfig);
    std::optional<MatchReporter> reporter;
    FlowWatch watch(stdout);
    ViewChoice view(o);
    std::printf("Seed %llu, %s in a %dx%d window (%s)\n", static_cast<unsigned long long>(o.seed),
                flow ? "the game" : ("scene " + scene).c_str(), s.window->Width(), s.window->Height(),
                s.window->GlVersion().c_str());
    if (view.Spectating())
        std::printf("Keys: Tab next character, F free camera (WASD, Q/E, arrows), F3 frame times, "
                    "N navigation mesh and paths, F11 fullscreen, F12 screenshot, Esc pause or quit\n");
    else
        std::printf("Play: joystick bottom left (touch or mouse), or WASD / arrows, or a gamepad's left stick; "
                    "stand still to fire. E picks a weapon up, Q opens a box; Esc pauses. "
                    "F3 frame times, F12 screenshot\n");
    std::fflush(stdout);

    FrameTimes times;
    world.Profiler().SetEnabled(o.benchFrames > 0);
    const int warmUp = 30;  // frames of the loaded scene before measuring; the loading screen's never count
    int frame = 0;
    bool measured = false;  // the frame before this one is to be measured
    int measuredCalls = 0;
    // The world's real time when the scene was there: the script's zero. The game's
    // flow plays its script from the start, lobby included.
    double loadedAt = flow ? 0 : -1;
    engine::Handle<PauseMenu> pause;
    bool pauseLooked = false;
    bool mapped = false;  // the minimap's picture of the city, drawn once the scene is there
    std::string mapDrawnFor;
    auto last = Clock::now();
    double smoothedMs = 16.7;
    bool quit = false;
    while (!platform.QuitRequested() && !quit) {
        platform.PumpEvents(world);
        // Esc pauses a match (its pause menu takes it); elsewhere it leaves.
        if (input.WasPressed(engine::Key::Escape) && !pause.Get()) break;
        const int w = platform.Width(), h = platform.Height();
        ui.SetScreenSize(w, h);
        renderer.SetViewport(w, h);
        if (input.WasPressed(engine::Key::F3)) overlay.SetVisible(!overlay.Visible());
        if (input.WasPressed(engine::Key::N) && view.Spectating())
            if (auto* nav = world.GetService<engine::NavigationService>()) {
                nav->SetDebugView(!nav->DebugView());
                engine::DebugDraw::Enabled = nav->DebugView();
            }
        std::vector<std::string> shots;  // taken once this frame is drawn
        if (loadedAt >= 0)
            for (engine::InputScript::Mark& m : script.Play(world.GetClock().realTime - loadedAt, input, w, h)) {
                if (m.kind == engine::InputScript::Line::Kind::Quit) quit = true;
                if (m.kind == engine::InputScript::Line::Kind::Shot) shots.push_back(std::move(m.text));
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
        // Scripted runs step fixed frames: the same script lands on the same frames.
        const bool fixedStep = o.benchFrames > 0 || !o.script.empty();
        world.Step(fixedStep ? 1.0f / 60.0f : static_cast<float>(frameMs / 1000));
        watch.Observe(world);
        if (watch.NewScene()) {
            // Whatever was looked up belongs to the scene that went.
            reporter.reset();
            mapped = false;
            pauseLooked = false;
            pause = {};
        }
        const bool sceneReady = load ? load->Done() : world.SceneActivations() > 1;
        measured = o.benchFrames > 0 && sceneReady && ++frame > warmUp && loadedAt >= 0 &&
                   world.GetClock().realTime - loadedAt >= o.benchAfter;
        measuredCalls = renderer.Stats().drawCalls;
        // Screenshots come from the back buffer before it is presented.
        for (const std::string& file : shots) {
            if (!platform.SaveScreenshot(file)) std::fprintf(stderr, "Cannot save the screenshot '%s'.\n", file.c_str());
            PrintShot(world, file);
        }
        const bool lastFrame = (o.seconds > 0 && world.GetClock().gameTime >= o.seconds) ||
                               (measured && static_cast<int>(times.ms.size()) + 1 >= o.benchFrames);
        if (lastFrame && !o.screenshot.empty()) platform.SaveScreenshot(o.screenshot);

        if (overlay.Visible()) {
            const engine::RenderStats& st = renderer.Stats();
            overlay.SetText(engine::Str("fps ", static_cast<int>(1000.0 / smoothedMs + 0.5), "   frame ",
                                        static_cast<int>(smoothedMs * 100) / 100.0, " ms\ndraw calls ", st.drawCalls,
                                        "   instances ", st.instances, "   particles ", st.particles, "\n",
                                        engine::FrameProfileText(world.Profile())));
        }
        if (load && load->Failed()) {
            error = "the scene '" + scene + "' could not be loaded (see above)";
            return 1;
        }
        if (sceneReady) {
            if (loadedAt < 0) loadedAt = world.GetClock().realTime;
            if (!mapped) {
                mapped = true;
                // A replay loads the same city: its picture is still in the atlas.
                if (world.ContentScene().Name() != mapDrawnFor && AddCityMapForMinimap(world, renderer))
                    mapDrawnFor = world.ContentScene().Name();
            }
            if (!reporter) reporter.emplace(stdout, true);
            reporter->Observe(world);
            view.Update(world, renderer);
            if (!pauseLooked) {
                pauseLooked = true;
                pause = engine::Handle<PauseMenu>(world.FindObjectOfType<PauseMenu>());
            }
            if (const PauseMenu* p = pause.Get(); p && p->QuitRequested()) break;
        }
        if (o.seconds > 0 && world.GetClock().gameTime >= o.seconds) break;
    }
    times.Print(stdout);
    if (o.benchFrames > 0) {
        const engine::RenderStats& st = renderer.Stats();
        std::printf("Last frame drawn: %d draw calls (%d in the shadow pass), %d instances, %lld triangles "
                    "(%lld in the shadow pass), %d particles, %.2f ms in the renderer's own code\n",
                    st.drawCalls, st.shadowDrawCalls, st.instances, static_cast<long long>(st.triangles),
                    static_cast<long long>(st.shadowTriangles), st.particles, st.cpuMs);
    }
    if (o.benchFrames > 0)
        std::printf("Where the game's frames went, top entries:\n%s", world.Profiler().Format(15).c_str());
    return 0;
}
