/*
 * Turns the World's scene loads and activations into timed log lines, by comparing their state
 * after each step with what was seen the step before. Observe notes when a load begins, sees the
 * switch when the activation count changes, and holds back a loaded scene's line until a later
 * step has passed without another switch. The lobby's times are measured from the process start,
 * which is worked out from the kernel's record and the boot clock.
 */
#include "app/FlowWatch.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/SceneLoad.h"
#include "engine/core/World.h"
#include "game/frontend/LoaderIdle.h"
#include "game/frontend/SceneCoordinator.h"

namespace {

// Seconds from boot to this process's start: field 22 of /proc/self/stat, in clock ticks.
double ProcessStartSinceBoot() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name (field 2) is in parentheses and may hold spaces.
    const auto close = text.rfind(')');
    // The last parenthesis is searched for because the command name may itself contain one. A
    // result of -1 means that the start is unknown.
    if (close == std::string::npos) return -1;
    // Skipping the parenthesis and the space leaves the stream at field 3. The loop then discards
    // fields 3 to 21, so the next read is field 22.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return -1;
    const long hz = sysconf(_SC_CLK_TCK);
    // With 100 ticks a second, 12345 ticks become 123.45 s.
    return hz > 0 ? static_cast<double>(ticks) / static_cast<double>(hz) : -1;
}

double SinceBoot() {
    // This clock counts from boot and includes time spent suspended, so it can be compared with
    // the kernel's start time.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

double MsSinceProcessStart() {
    // Both statics are set on the first call only. If the start is unknown, that call returns
    // about 0 and later ones count from it.
    static const double started = ProcessStartSinceBoot();
    static const double fallback = SinceBoot();
    return (SinceBoot() - (started >= 0 ? started : fallback)) * 1000.0;
}

void FlowWatch::Observe(engine::World& world) {
    const double t = world.GetClock().gameTime;
    // A load still in flight under the same name keeps its start time; a different name restarts
    // the clock.
    if (auto load = world.SceneLoadInFlight(); load && (!_loading || load->Name() != _loadingName)) {
        _loading = true;
        _loadingName = load->Name();
        _loadStarted = Clock::now();
    }
    // Tested before this step's activation is recorded, so an unchanged count means that the scene
    // has had a step of its own since the switch.
    if (_firstFrameDue && world.SceneActivations() == _activations) {
        _firstFrameDue = false;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - _loadStarted).count();
        std::fprintf(_out, "%8.2f s  scene %s, loaded in %.0f ms, its first frame done %.0f ms after the load began%s\n",
                     t, _scene.c_str(), _loadMs, ms, _since.c_str());
    }
    _newScene = world.SceneActivations() != _activations;
    if (_newScene) {
        _activations = world.SceneActivations();
        _scene = world.ContentScene().Name();
        std::string since;
        // The negative value marks a lobby not yet reached, so a later return to it adds no
        // start-up time.
        if (_scene == "Lobby" && _lobbyInMs < 0) {
            _lobbyInMs = MsSinceProcessStart();
            since = engine::Str(", ", static_cast<int>(_lobbyInMs), " ms after the process started");
        }
        if (_loading && _loadingName == _scene) {
            // Its first frame (the one its objects start in) is the next step: the line
            // waits for it.
            _firstFrameDue = true;
            _loadMs = std::chrono::duration<double, std::milli>(Clock::now() - _loadStarted).count();
            _since = since;
        } else {
            // No load of this name was seen in flight, so there is no duration to give and the
            // line is printed at once.
            std::fprintf(_out, "%8.2f s  scene %s%s\n", t, _scene.c_str(), since.c_str());
        }
        _loading = false;
    }
    if (_lobbyShownMs < 0 && _scene == "Lobby") {
        const SceneCoordinator* flow = SceneCoordinator::Find();
        const LoaderIdle* loader = flow ? flow->Loader() : nullptr;
        // No coordinator or no loader counts as nothing covering the lobby.
        if (!loader || !loader->Shown()) {
            _lobbyShownMs = MsSinceProcessStart();
            std::fprintf(_out, "%8.2f s  lobby on screen %.0f ms after the process started\n", t, _lobbyShownMs);
        }
    }
    std::fflush(_out);
}
