// The platform's side of the frame: drains the window system's events into Input
// (keys, mouse, touches, gamepads) and the World (focus, pause), follows the window's size,
// answers quit requests, and owns the two desktop keys: F11 toggles fullscreen, F12
// saves a screenshot of the next presented frame to the user's pictures folder.
//
// A windowed frame:
//     platform.PumpEvents(world);   // before the frame: events land in its step 2
//     ui.SetScreenSize(platform.Width(), platform.Height());
//     world.Step(dt);               // renders in step 8
//     platform.Present();           // screenshot if asked, then the swap
//
// Gamepads: the window system's game-controller layer is started with the platform;
// pads present then and plugged in later are opened, unplugged ones closed. Input
// sees all pads as one: a button is held while any pad holds it, an axis reads the
// pad that pushes it furthest. Losing the focus lets go of the pads as of the keys;
// on regaining it the sticks are read afresh, buttons must be pressed anew.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/Gamepad.h"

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
    // Closes the pads (telling Input they are gone).
    ~Platform();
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
    // Pads open now.
    int GamepadCount() const { return static_cast<int>(_pads.size()); }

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

    struct Pad {
        void* controller = nullptr;  // the window system's handle
        std::int32_t instance = -1;  // its id for the pad's events
        std::array<bool, kGamepadButtonCount> held{};
        std::array<float, kGamepadAxisCount> axes{};
    };
    void OpenPad(int deviceIndex);
    void ClosePad(std::int32_t instance);
    Pad* FindPad(std::int32_t instance);
    void SetPadButton(Pad& pad, GamepadButton button, bool down);
    void SetPadAxis(Pad& pad, GamepadAxis axis, float value);
    // Tells Input what the pads together say, where that changed.
    void FeedPadAxis(GamepadAxis axis);
    void ForgetPadState();   // focus lost
    void ResyncPadAxes();    // focus regained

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
    bool _padSubsystem = false;
    std::vector<Pad> _pads;  // in the order opened
    std::array<float, kGamepadAxisCount> _padAxesFed{};  // what Input was last told
};

}  // namespace engine
