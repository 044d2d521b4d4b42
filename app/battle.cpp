// The game's executable. Opens a window where a display exists; otherwise, or with
// --headless, runs a match headless from a seed and prints what happens: the roster,
// each death, the result. Same seed, same output.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "app/CityMap.h"
#include "app/FlowWatch.h"
#include "app/MatchReporter.h"
#include "app/WeaponGallery.h"
#include "game/analytics/EventLogSink.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/FlowPilot.h"
#include "game/player/Autopilot.h"
#include "app/WindowedGame.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/UserFolders.h"
#include "engine/platform/Window.h"
#include "engine/input/Input.h"
#include "engine/ui/SpriteAtlas.h"
#include "game/GameComponents.h"
#include "game/GameStartup.h"
#include "game/tools/CityWalk.h"
#include "game/tools/DemoGameManager.h"
#include "game/tutorial/TutorialManager.h"
#include "game/rig/PlayerController.h"
#include "game/core/MatchDigest.h"
#include "game/core/MatchReport.h"

#ifndef BATTLE_CONTENT_DIR
#define BATTLE_CONTENT_DIR "content"
#endif

namespace {

// What a headless run prints besides the match.
struct HeadlessExtras {
    bool digest = false;   // "digest FRAME HASH" after every frame
    bool profile = false;  // the frame profiler's top entries at the end
    bool playOut = false;  // go on after the player's result until one is left
    bool autopilot = false;  // the player plays by itself through its joystick axes
    std::string report;    // write the match report here as JSON
};

// A headless World: the same seed gives the same frames, loads included.
engine::StartOptions HeadlessOptions(std::uint64_t seed, const std::string& content, const std::string& dataDir) {
    engine::StartOptions options;
    options.world.seed = seed;
    options.world.contentDir = content;
    options.world.deterministicLoads = true;
    options.preferencesFolder = dataDir;
    return options;
}

// Prints the tutorial's steps as they come, in a scene that has one.
class TutorialWatch {
public:
    explicit TutorialWatch(std::FILE* out) : _out(out) {}
    // Looked up once per scene: a search of every object each frame costs too much.
    void Look(engine::World& world) {
        _tutorial = engine::Handle<TutorialManager>(world.FindObjectOfType<TutorialManager>());
        _step = -1;
    }
    void Observe(const engine::World& world) {
        const TutorialManager* t = _tutorial.Get();
        if (!t) return;
        _seen = true;
        if (t->StepNumber() != _step) {
            _step = t->StepNumber();
            std::fprintf(_out, "%8.2f s  tutorial step %d %s\n", world.GetClock().gameTime, _step,
                         _step < TutorialManager::kStepCount ? ToString(t->Step) : "(all passed)");
        }
        if (t->Finished() && !_finished) {
            _finished = true;
            if (_flow) std::fprintf(_out, "%8.2f s  tutorial finished\n", world.GetClock().gameTime);
        }
    }
    bool Seen() const { return _seen; }
    bool Finished() const { return _finished; }
    // In the whole game's run the end is a line of its own; a lone scene says it at its end.
    void InFlow() { _flow = true; }

private:
    std::FILE* _out;
    engine::Handle<TutorialManager> _tutorial;
    int _step = -1;
    bool _seen = false;
    bool _finished = false;
    bool _flow = false;
};

// A presentation scene played headless: nobody is at the keyboard, so the run presses
// key 1 and then key 2 itself and reports the show on the real clock (the game's stops).
class HeadshotShow {
public:
    static constexpr double kEnemyAt = 1.5;  // real seconds into the scene
    static constexpr double kShotAt = 3;

    // Adds the keyboard the scene reads; false when `world` has no presentation scene.
    bool Begin(engine::World& world) {
        _demo = engine::Handle<DemoGameManager>(world.FindObjectOfType<DemoGameManager>());
        if (!_demo.Get()) return false;
        _input = world.GetService<engine::Input>();
        if (!_input) _input = &world.EmplaceService<engine::Input>();
        _start = world.GetClock().realTime;
        return true;
    }
    // After each frame; true once the show is over.
    bool Step(engine::World& world) {
        const DemoGameManager* demo = _demo.Get();
        if (!demo) return true;
        const engine::Clock& c = world.GetClock();
        const double t = c.realTime - _start;
        if (!_enemy && t >= kEnemyAt) {
            _enemy = true;
            _input->TapKey(engine::Key::Digit1);
        }
        if (!_shot && t >= kShotAt) {
            _shot = true;
            _input->TapKey(engine::Key::Digit2);
            std::printf("%8.2f s  headshot: key 2 at %.2f s of real time\n", c.gameTime, t);
        }
        if (_shot && _frozenAt < 0 && c.timeScale == 0) {
            _frozenAt = t;
            std::printf("%8.2f s  headshot: the scene stands still at %.2f s of real time\n", c.gameTime, t);
        }
        if (_shot && _frozenAt >= 0 && !demo->SlowMotionRunning() && !demo->CameraMoving()) {
            const engine::SceneObject* cam = demo->Camera.Get();
            const engine::SceneObject* socket = demo->CameraSocket.Get();
            const bool onSocket = cam && socket && cam->GetTransform().Position() == socket->GetTransform().Position();
            std::printf("%8.2f s  headshot: the camera %s its socket at %.2f s of real time\n", c.gameTime,
                        onSocket ? "is on" : "did not reach", t);
            return true;
        }
        return false;
    }

private:
    engine::Handle<DemoGameManager> _demo;
    engine::Input* _input = nullptr;
    double _start = 0;
    bool _enemy = false, _shot = false;
    double _frozenAt = -1;
};

int RunHeadless(std::uint64_t seed, float seconds, const std::string& scene, const std::string& content,
                const std::string& dataDir, const HeadlessExtras& extras) {
    engine::StartOptions options = HeadlessOptions(seed, content, dataDir);
    options.input = extras.autopilot;  // the autopilot feeds the player's axes through it
    std::unique_ptr<engine::World> started = StartGameWorld(options);
    engine::World& world = *started;
    Autopilot pilot;
    if (extras.autopilot) world.AddSystem(&pilot);
    if (!world.ContentFailure().empty()) {
        std::fprintf(stderr, "Cannot start: the content is broken (see above).\n");
        return 1;
    }
    if (!world.LoadSceneNow("Startup")) return 1;
    // Opened first: a report that cannot be written should not cost a whole match.
    std::ofstream reportFile;
    if (!extras.report.empty()) {
        reportFile.open(extras.report);
        if (!reportFile) {
            std::fprintf(stderr, "Cannot write the report to '%s'.\n", extras.report.c_str());
            return 1;
        }
    }

    auto load = world.LoadSceneAsync(scene);
    MatchReporter reporter(stdout, extras.playOut);
    std::printf("Seed %llu, scene %s, up to %g s\n", static_cast<unsigned long long>(seed), scene.c_str(),
                static_cast<double>(seconds));
    std::fflush(stdout);
    world.Profiler().SetEnabled(extras.profile);
    bool walkScene = false;
    bool sceneChecked = false;
    engine::Handle<CityWalk> walk;
    TutorialWatch tutorial(stdout);
    HeadshotShow show;
    bool showScene = false, showOver = false;
    // The weapon rig's range is driven by a mouse: headless there is nothing to play, so
    // it runs long enough to settle and reports what the shooter holds.
    constexpr double kRigSeconds = 2;
    engine::Handle<Tarvik::PlayerController> rig;
    double rigFrom = 0;
    while (world.GetClock().gameTime < seconds) {
        world.StepFixed();
        if (extras.digest)
            std::printf("digest %llu %016llx\n", static_cast<unsigned long long>(world.GetClock().frameCount),
                        static_cast<unsigned long long>(MatchDigest(world)));
        if (load->Failed()) {
            std::fprintf(stderr, "The scene '%s' could not be loaded (see above).\n", scene.c_str());
            return 1;
        }
        if (load->Done()) reporter.Observe(world);
        if (reporter.Finished()) break;
        if (load->Done() && !sceneChecked) {
            // Looked up once: a search of every object each frame costs more than the match.
            sceneChecked = true;
            walk = engine::Handle<CityWalk>(world.FindObjectOfType<CityWalk>());
            walkScene = walk.Get() != nullptr;
            tutorial.Look(world);
            showScene = show.Begin(world);
            rig = engine::Handle<Tarvik::PlayerController>(world.FindObjectOfType<Tarvik::PlayerController>());
            rigFrom = world.GetClock().gameTime;
        }
        if (const CityWalk* w = walk.Get(); w && w->AllArrived()) break;
        if (rig.Alive() && world.GetClock().gameTime - rigFrom >= kRigSeconds) break;
        tutorial.Observe(world);
        if (tutorial.Finished()) break;
        // The show ends with the game clock stopped: its limit is on real time.
        if (showScene && ((showOver = show.Step(world)) || world.GetClock().realTime >= seconds)) break;
    }
    if (tutorial.Seen()) {
        // The tutorial has no match to report: how far it got is the result.
        std::printf("%8.2f s  tutorial %s\n", world.GetClock().gameTime,
                    tutorial.Finished() ? "finished: marked passed, the lobby is loading" : "not finished");
        return tutorial.Finished() ? 0 : 1;
    }
    if (showScene) {
        // A presentation has no match to report: the show's lines are its result.
        if (!showOver) std::printf("%8.2f s  headshot: time up before the show ended\n", world.GetClock().gameTime);
    } else if (const Tarvik::PlayerController* pc = rig.Get()) {
        const Tarvik::UIView* ui = pc->uiView.Get();
        auto text = [](const engine::Handle<engine::Text>& t) { return t.Get() ? t.Get()->text : std::string("-"); };
        std::printf("%8.2f s  rig: %zu weapons, holding '%s' %s, %s %s; nothing to fire without a mouse\n",
                    world.GetClock().gameTime, pc->weapons.size(), ui ? text(ui->weaponName).c_str() : "-",
                    ui ? text(ui->weaponIndex).c_str() : "-", ui ? text(ui->bulletCount).c_str() : "-",
                    ui ? text(ui->bulletsMax).c_str() : "-");
    } else if (walkScene) {
        // The walking scenario has no match to report: its walkers are the result.
        const CityWalk* w = walk.Get();
        std::printf("%8.2f s  walk: %d of %zu walkers at the centre, %d could not start, longest stuck %.1f s, "
                    "%d frames off the mesh\n",
                    world.GetClock().gameTime, w->Arrived(), w->Walkers().size(), w->Failed(),
                    static_cast<double>(w->LongestStuck()), w->OffMeshFrames());
    } else {
        if (!reporter.Finished()) reporter.TimeUp(world);
        const MatchReport report = BuildMatchReport(world);
        std::printf("%s", FormatReport(report).c_str());
        if (!extras.report.empty()) {
            nlohmann::json j = ToJson(report);
            j["seed"] = seed;
            j["scene"] = scene;
            reportFile << j.dump(2) << "\n";
            reportFile.flush();
            if (!reportFile) {
                std::fprintf(stderr, "Cannot write the report to '%s'.\n", extras.report.c_str());
                return 1;
            }
        }
    }
    if (extras.profile) {
        const engine::FrameProfiler& p = world.Profiler();
        std::printf("Profile of %llu frames, top entries:\n%s", static_cast<unsigned long long>(p.Frames()),
                    p.Format(25).c_str());
    }
    return 0;
}

// The record as the lobby shows it.
void PrintLobby(engine::World& world) {
    const DataModule::DataManager* dm = DataModule::DataManager::Find();
    if (!dm) return;
    const DataModule::DataModel& d = dm->Data;
    std::printf("%8.2f s  lobby: %s, level %d, %d$, %d matches started, tutorial %s\n", world.GetClock().gameTime,
                d.NickName.c_str(), d.UserLevel, d.Money, d.GameStreak, d.PassedTutorial ? "passed" : "not passed");
}

// The whole game without a window: the start-up scene, the lobby, the matchmaking
// count-up, `matches` battles played by the autopilot (the first from Play, the rest
// from the results' replay), back to the lobby. Same seed and data folder contents,
// same run.
int RunFlow(std::uint64_t seed, float seconds, int matches, const std::string& content, const std::string& dataDir,
            const HeadlessExtras& extras) {
    engine::StartOptions options = HeadlessOptions(seed, content, dataDir);
    options.input = true;  // the buttons are pressed through the interface
    options.ui = true;
    options.http = true;  // the whole game sends its session pings as a played one does
    std::unique_ptr<engine::World> started = StartGameWorld(options);
    engine::World& world = *started;
    if (!world.ContentFailure().empty()) {
        std::fprintf(stderr, "Cannot start: the content is broken (see above).\n");
        return 1;
    }
    Autopilot pilot;
    FlowPilot flow(matches);
    world.AddSystem(&pilot);
    world.AddSystem(&flow);
    struct Detach {
        engine::World& w;
        Autopilot& a;
        FlowPilot& f;
        ~Detach() {
            w.RemoveSystem(&f);
            w.RemoveSystem(&a);
        }
    } detach{world, pilot, flow};
    // The whole game keeps its analytics as a played one does.
    InstallEventLog(world, engine::StateFolder());
    std::printf("Seed %llu, the game's flow for %d match%s, up to %g s, data in %s\n",
                static_cast<unsigned long long>(seed), matches, matches == 1 ? "" : "es",
                static_cast<double>(seconds), dataDir.c_str());
    if (!world.LoadSceneNow("Startup")) return 1;
    FlowWatch watch(stdout);
    TutorialWatch tutorial(stdout);
    tutorial.InFlow();
    std::optional<MatchReporter> reporter;
    world.Profiler().SetEnabled(extras.profile);
    while (world.GetClock().gameTime < seconds && !flow.Done()) {
        world.StepFixed();
        watch.Observe(world);
        if (watch.NewScene()) {
            reporter.reset();
            tutorial.Look(world);
            if (watch.SceneName() == "Lobby") PrintLobby(world);
            if (watch.SceneName() == "VuzoruVaredoRozo") reporter.emplace(stdout, false);
        }
        if (reporter) reporter->Observe(world);
        tutorial.Observe(world);
        for (const std::string& press : flow.TakePresses())
            std::printf("%8.2f s  pressed %s\n", world.GetClock().gameTime, press.c_str());
    }
    if (!flow.Done()) {
        std::printf("%8.2f s  time up in %s after %d match%s\n", world.GetClock().gameTime,
                    world.ContentScene().Name().c_str(), flow.MatchesPlayed(), flow.MatchesPlayed() == 1 ? "" : "es");
        return 1;
    }
    std::printf("%8.2f s  flow done: %d match%s played, back in the lobby\n", world.GetClock().gameTime,
                flow.MatchesPlayed(), flow.MatchesPlayed() == 1 ? "" : "es");
    if (extras.profile)
        std::printf("Profile of %llu frames, top entries:\n%s",
                    static_cast<unsigned long long>(world.Profiler().Frames()), world.Profiler().Format(25).c_str());
    return 0;
}

bool ParseResolution(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        width = std::stoi(text.substr(0, x));
        height = std::stoi(text.substr(x + 1));
    } catch (const std::exception&) {
        return false;
    }
    return width >= 320 && height >= 200 && width <= 16384 && height <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Battle: one player and 59 bots in a shrinking zone."};
    bool headless = false;
    bool windowed = false;
    std::uint64_t seed = 1;
    float seconds = 0;
    std::string scene;  // none: the game's flow in a window, the battle headless
    std::string content = BATTLE_CONTENT_DIR;
    std::string resolution = "1280x720";
    int benchFrames = 0;
    bool verbose = false;
    bool overlay = false;
    std::string screenshot;
    cli.add_flag("--headless", headless, "Run without a window, as fast as possible");
    cli.add_option("--seed", seed, "Seed of the shared random generator")->capture_default_str();
    // A zero or negative limit is refused: it once silently meant the default.
    const CLI::Validator positiveSeconds(
        [](std::string& text) -> std::string {
            float v = 0;
            if (!CLI::detail::lexical_cast(text, v) || !std::isfinite(v) || v <= 0)
                return "a positive number of seconds is needed, got '" + text + "'";
            return {};
        },
        "SECONDS>0");
    cli.add_option("--seconds", seconds, "Game seconds to play at most (headless default 600; windowed: no limit)")
        ->check(positiveSeconds);
    cli.add_option("--scene", scene,
                   "Start straight in this scene, for development (VuzoruVaredoRozo, Arena, CityWalk, HeadshotDemo, "
                   "ShootingRange, Lobby, TutorialScene); "
                   "without it the window starts the game at the start-up screen and headless runs play one "
                   "VuzoruVaredoRozo match");
    bool flowRun = false;
    cli.add_flag("--flow", flowRun,
                 "Headless: run the whole game from the start-up scene, the autopilot pressing the buttons "
                 "(Play, the results' replay, back to the lobby) and playing the matches");
    int matches = 2;
    cli.add_option("--matches", matches, "With --flow: matches to play, the first from Play, the rest by replay")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    std::string dataDir;
    cli.add_option("--data-dir", dataDir,
                   "Folder of the saved player record (default: $XDG_DATA_HOME/battle or ~/.local/share/battle)");
    cli.add_option("--content", content, "Content folder")->capture_default_str();
    cli.add_option("--resolution", resolution, "Window size, WIDTHxHEIGHT")->capture_default_str();
    cli.add_flag("--windowed", windowed, "A window instead of fullscreen (the default is fullscreen)");
    cli.add_option("--bench-frames", benchFrames, "Windowed: measure this many frames, print the times, quit")
        ->check(CLI::NonNegativeNumber);
    float benchAfter = 0;
    cli.add_option("--bench-after", benchAfter, "Windowed: with --bench-frames, start measuring this many seconds into the scene")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--screenshot", screenshot, "Windowed: save the last frame drawn to this PNG file");
    cli.add_flag("--overlay", overlay, "Windowed: show the frame-time overlay from the start (F3 toggles it)");
    int follow = 0;
    cli.add_option("--follow", follow, "Windowed: follow the roster's character N first (0 the player, 1 the first bot)")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--verbose", verbose, "Also print the game's log messages");
    bool weapons = false;
    cli.add_flag("--weapons", weapons,
                 "Windowed: the weapon gallery instead of a match, every weapon of the table with its HUD and "
                 "kill-feed pictures (F flies the camera)");
    std::string weaponAtlas;
    cli.add_option("--weapon-atlas", weaponAtlas,
                   "Draw the weapons' pictures (on the CPU, no window) into this PNG file as the interface's atlas "
                   "holds them, and quit");
    std::string mapPicture;
    cli.add_option("--map-picture", mapPicture,
                   "Draw the scene's city straight down as the minimap shows it (a hidden window) into this PNG "
                   "file, and quit");
    HeadlessExtras extras;
    cli.add_flag("--digest", extras.digest,
                 "Headless: after every frame print 'digest FRAME HASH' (hex), a determinism digest of the "
                 "characters, projectiles and alive count");
    cli.add_flag("--profile", extras.profile,
                 "Headless: at the end print where frame time went (frame systems, component types, routine "
                 "owners): total ms, calls, mean us");
    cli.add_flag("--play-out", extras.playOut,
                 "Headless: after the player's result, go on until one character is left");
    cli.add_option("--report", extras.report, "Headless: write the match report to this file as JSON");
    bool spectate = false;
    cli.add_flag("--spectate", spectate,
                 "Windowed: watch the match through a spectator camera (Tab next character, F free camera) "
                 "instead of playing it");
    std::string script;
    cli.add_option("--script", script,
                   "Windowed: play scripted input from this file (timed keys, touches, mouse, axes, 'shot FILE' "
                   "screenshots, 'quit'); fixed 60 Hz steps");
    bool autopilot = false;
    cli.add_flag("--autopilot", autopilot,
                 "The player plays by itself, through the same joystick axes and buttons as a person (headless "
                 "and in the window)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return cli.exit(e);  // --help
    } catch (const CLI::ParseError& e) {
        // Scripts and tools call these flags: a bad one is a usage error, exit code 2.
        cli.exit(e);
        return 2;
    }

    engine::Log::SetQuiet(!verbose);
    MsSinceProcessStart();  // the fallback clock, where the kernel's start time is unknown
    RegisterGameComponents();
    if (dataDir.empty()) dataDir = engine::DataFolder();
    if (flowRun && !scene.empty()) {
        std::fprintf(stderr, "--flow runs the game from its start-up scene; it takes no --scene.\n");
        return 2;
    }
    extras.autopilot = autopilot;

    int width = 0, height = 0;
    if (!ParseResolution(resolution, width, height)) {
        std::fprintf(stderr, "--resolution wants WIDTHxHEIGHT, for example 1280x720 (got '%s').\n", resolution.c_str());
        return 2;
    }
    if (!weaponAtlas.empty()) {
        engine::StartOptions options;
        options.world.contentDir = content;
        std::unique_ptr<engine::World> world = StartGameWorld(options);
        std::string error;
        if (!world->ContentFailure().empty() || !WriteSpriteAtlas(*world, weaponAtlas, error)) {
            std::fprintf(stderr, "No picture atlas: %s\n",
                         world->ContentFailure().empty() ? error.c_str() : "the content is broken (see above)");
            return 1;
        }
        std::printf("%s: %zu pictures\n", weaponAtlas.c_str(), engine::SpriteAtlas::Of(*world).Names().size());
        return 0;
    }
    if (!script.empty() && (headless || !engine::DisplayAvailable())) {
        std::fprintf(stderr, "--script plays its input in a window; there is none here (try xvfb-run).\n");
        return 2;
    }
    if (!mapPicture.empty()) {
        std::string error;
        if (WriteCityMap(content, scene.empty() ? "VuzoruVaredoRozo" : scene, seed, kCityMapPixels, mapPicture, error)) return 0;
        std::fprintf(stderr, "No map picture: %s\n", error.c_str());
        return 1;
    }
    if (weapons && (headless || !engine::DisplayAvailable())) {
        std::fprintf(stderr, "--weapons shows the weapons in a window; there is none here (try xvfb-run).\n");
        return 2;
    }
    if (!weapons && !scene.empty()) {
        // The scene must exist before anything opens.
        engine::ContentLibrary library(content);
        const auto scenes = library.SceneNames();
        if (std::find(scenes.begin(), scenes.end(), scene) == scenes.end()) {
            std::string list;
            for (const auto& s : scenes) list += (list.empty() ? "" : ", ") + s;
            std::fprintf(stderr, "Unknown scene '%s'. Scenes: %s\n", scene.c_str(), list.c_str());
            return 2;
        }
    }
    if (flowRun) return RunFlow(seed, seconds > 0 ? seconds : 3600, matches, content, dataDir, extras);
    if (!headless && engine::DisplayAvailable()) {
        WindowedOptions o;
        o.seed = seed;
        o.seconds = seconds;
        o.scene = scene;
        o.content = content;
        o.width = width;
        o.height = height;
        o.windowed = windowed;
        o.benchFrames = benchFrames;
        o.benchAfter = benchAfter;
        o.verbose = verbose;
        o.screenshot = screenshot;
        o.overlay = overlay;
        o.follow = follow;
        o.weaponGallery = weapons;
        o.autopilot = autopilot;
        o.spectate = spectate;
        o.script = script;
        o.dataDir = dataDir;
        std::string error;
        const int rc = RunWindowed(o, error);
        if (rc >= 0) {
            if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
            return rc;
        }
        std::fprintf(stderr, "No window (%s); playing headless.\n", error.c_str());
    }
    return RunHeadless(seed, seconds > 0 ? seconds : 600, scene.empty() ? "VuzoruVaredoRozo" : scene, content,
                       dataDir, extras);
}
