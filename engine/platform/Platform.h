// The platform's side of the frame: drains the window system's events into Input
// (keys, mouse, touches) and the World (focus, pause), follows the window's size,
// answers quit requests, and owns the two desktop keys: F11 toggles fullscreen, F12
// saves a screenshot of the next presented frame to the user's pictures folder.
//
// A windowed frame:
//     platform.PumpEvents(world);   // before the frame: events land in its step 2
//     ui.SetScreenSize(platform.Width(), platform.Height());
//     world.Step(dt);               // renders in step 8
//     platform.Present();           // screenshot if asked, then the swap
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace engine {

class Input;
class Window;
class World;

struct PlatformConfig {
    bool fullscreenKey = true;     // F11
    bool screenshotKey = true;     // F12
    std::string screenshotFolder;  // empty: ScreenshotFolder()
};

class Platform {
public:
    // Both must outlive the platform.
    Platform(Window& window, Input& input, PlatformConfig config = {});
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Drains every queued event. Call once a frame, outside World::Step.
    void PumpEvents(World& world);

    // The window was asked to close (or the system is ending the app).
    bool QuitRequested() const { return _quit; }
    // Drawable size in pixels, as of the last pump.
    int Width() const { return _width; }
    int Height() const { return _height; }
    // The drawable size changed during the last pump.
    bool Resized() const { return _resized; }
    // Minimised or sent to the background; notified to the World as a pause.
    bool Paused() const { return _paused; }
    bool Focused() const { return _focused; }

    // Takes a requested screenshot from the back buffer, then swaps. Call after the
    // frame is drawn.
    void Present();
    // The next Present saves a screenshot (what F12 does).
    void RequestScreenshot() { _screenshotRequested = true; }
    // Saves the back buffer now as a PNG in the screenshot folder (before the swap:
    // the buffer is undefined after it). Returns the file, or empty (logged).
    std::string SaveScreenshot();
    // The same into a given file.
    bool SaveScreenshot(const std::string& file);

private:
    void RefreshSize();
    int FingerId(std::int64_t device, std::int64_t finger, bool down);
    void SetPaused(World& world, bool paused);

    Window& _window;
    Input& _input;
    PlatformConfig _config;
    int _width = 0, _height = 0;        // drawable pixels
    int _windowWidth = 0, _windowHeight = 0;  // window points (mouse coordinates)
    bool _quit = false;
    bool _resized = false;
    bool _paused = false;
    bool _focused = true;
    bool _screenshotRequested = false;
    // The window system's finger ids are large and sparse; game code gets small ones.
    std::map<std::pair<std::int64_t, std::int64_t>, int> _fingers;
};

}  // namespace engine
