// Watches the game's scene flow from outside (the window and the headless runner):
// a line for each scene switched in, and the two load times a player waits through,
// from the process start to the lobby on screen and from the battle's launch to its
// first frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {
class World;
}

// Milliseconds since this process started (from the kernel's record of its start, so
// the loading of the executable counts), or since the first call where that is unknown.
double MsSinceProcessStart();

class FlowWatch {
public:
    explicit FlowWatch(std::FILE* out) : _out(out) {}

    // Once per frame, after the World's step.
    void Observe(engine::World& world);
    // The content scene was switched in during the last step.
    bool NewScene() const { return _newScene; }
    const std::string& SceneName() const { return _scene; }

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* _out;
    std::uint64_t _activations = 0;
    bool _newScene = false;
    std::string _scene;
    bool _loading = false;            // an async load was seen in flight
    std::string _loadingName;
    Clock::time_point _loadStarted;
    bool _firstFrameDue = false;  // a loaded scene's line waits for its first frame
    double _loadMs = 0;
    std::string _since;
    double _lobbyInMs = -1;     // switched in (under the loading screen's last half second)
    double _lobbyShownMs = -1;  // the loading screen gone
};
