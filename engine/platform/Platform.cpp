/*
 * Translates SDL events into calls on Input and World, and writes the drawn frame out as a PNG
 * when asked. PumpEvents handles each event in queue order, with small lookup functions mapping
 * SDL codes to engine enums and dropping what has no mapping. Gamepad events first update the
 * state kept per pad, and Input hears only about changes in the merged result. Finger events go
 * through a table that hands out small ids from touch down to touch up. A screenshot key only sets
 * a flag during the pump; Present acts on it once the frame is drawn, ahead of the swap.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/UserFolders.h"
#include "engine/platform/Window.h"

namespace engine {

namespace {
// By physical position (scan code), so WASD stays where it is on any layout.
Key KeyOf(SDL_Scancode s) {
    // The three range tests do arithmetic on the enums, so Key must list A to Z, Digit1 to Digit9
    // and F1 to F12 without gaps and in SDL's order. SDL_SCANCODE_C is 2 past SDL_SCANCODE_A, for
    // example, and becomes Key::A + 2.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    // SDL places the scan code of 0 after that of 9, so this range starts at 1 and 0 has its own
    // case below.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        case SDL_SCANCODE_0: return Key::Digit0;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Return;
        // Both Enter keys give the same Key, so Input cannot tell the keypad's from the main one.
        case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return Key::Apostrophe;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        case SDL_SCANCODE_GRAVE: return Key::Grave;
        // PumpEvents drops Key::Unknown before it reaches Input, so a key missing from this table
        // has no effect at all.
        default: return Key::Unknown;
    }
}

// Writes `out` only when it returns true; callers pass an uninitialised variable and must test the
// result before reading it. PadButtonOf and PadAxisOf follow the same rule.
bool ButtonOf(Uint8 sdlButton, MouseButton& out) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: out = MouseButton::Left; return true;
        case SDL_BUTTON_RIGHT: out = MouseButton::Right; return true;
        case SDL_BUTTON_MIDDLE: out = MouseButton::Middle; return true;
        case SDL_BUTTON_X1: out = MouseButton::X1; return true;
        case SDL_BUTTON_X2: out = MouseButton::X2; return true;
        default: return false;
    }
}

bool PadButtonOf(int sdlButton, GamepadButton& out) {
    switch (sdlButton) {
        // The face buttons are named by position: SDL's A is the bottom one, B the right, X the
        // left and Y the top.
        case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::South; return true;
        case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::East; return true;
        case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::West; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::North; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_GUIDE: out = GamepadButton::Guide; return true;
        case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = GamepadButton::LeftStick; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = GamepadButton::RightStick; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DPadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DPadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DPadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DPadRight; return true;
        default: return false;  // paddles, touch pads and the like have no use here
    }
}

bool PadAxisOf(int sdlAxis, GamepadAxis& out) {
    switch (sdlAxis) {
        case SDL_CONTROLLER_AXIS_LEFTX: out = GamepadAxis::LeftX; return true;
        case SDL_CONTROLLER_AXIS_LEFTY: out = GamepadAxis::LeftY; return true;
        case SDL_CONTROLLER_AXIS_RIGHTX: out = GamepadAxis::RightX; return true;
        case SDL_CONTROLLER_AXIS_RIGHTY: out = GamepadAxis::RightY; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = GamepadAxis::LeftTrigger; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = GamepadAxis::RightTrigger; return true;
        default: return false;
    }
}

// The window system's axes are int16 with y down; ours are -1..1 with y up.
float PadAxisValue(GamepadAxis axis, Sint16 raw) {
    // The int16 range is lopsided: 32767 gives exactly 1, but -32768 gives about -1.00003, which
    // the max brings back to -1.
    const float v = std::max(static_cast<float>(raw) / 32767.0f, -1.0f);
    // Only the stick Y axes are negated: a raw 32767 on LeftY, fully down, becomes -1. Triggers
    // pass unchanged, and as SDL reports them from 0 to 32767 they end up in 0..1.
    return axis == GamepadAxis::LeftY || axis == GamepadAxis::RightY ? -v : v;
}

// Builds a file name in `folder` from the local time, to the second. The file is not created here,
// so the name is only known to be free at the moment of the check.
std::string TimestampName(const std::string& folder) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string file = folder + "/battle-" + stamp + ".png";
    // Several in one second get a number rather than replacing each other.
    std::error_code ec;
    // The first file of a second has no number, the next gets "-2", then "-3". The error_code
    // overload of exists returns false on an error instead of throwing, so a folder that cannot be
    // read ends the loop too.
    for (int n = 2; std::filesystem::exists(file, ec); ++n)
        file = folder + "/battle-" + stamp + "-" + std::to_string(n) + ".png";
    return file;
}
}  // namespace

Platform::Platform(Window& window, Input& input, PlatformConfig config)
    : _window(window), _input(input), _config(std::move(config)) {
    // Fills in the sizes at once, so Width and Height are usable before the first pump.
    RefreshSize();
    // With a touch screen the fingers arrive as themselves; the mouse stays a mouse.
    _input.SetMouseSimulatesTouch(SDL_GetNumTouchDevices() == 0);

    // Failing here is not fatal: _padSubsystem stays false, OpenPad then returns at once, and
    // keyboard, mouse and touch work as usual.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(Str("no gamepads: ", SDL_GetError()));
        return;
    }
    // Must be set before the loop below, because OpenPad does nothing while it is false.
    _padSubsystem = true;
    // Pads already plugged in are announced as added too; OpenPad skips doubles.
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) OpenPad(i);
}

Platform::~Platform() {
    while (!_pads.empty()) ClosePad(_pads.back().instance);
    // The pads are closed above first, since their handles belong to this subsystem. The flag
    // keeps SDL's init and quit calls paired: no quit without a successful init.
    if (_padSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Returns null for an unknown pad. The pointer is into the _pads vector, so it must not be kept
// across OpenPad or ClosePad, which add and erase elements.
Platform::Pad* Platform::FindPad(std::int32_t instance) {
    for (Pad& p : _pads)
        if (p.instance == instance) return &p;
    return nullptr;
}

// Takes a device index, which is what SDL's added event carries and which may shift as devices
// come and go. The pad is stored under its instance id, which stays the same while it is connected
// and is what the later events carry.
void Platform::OpenPad(int deviceIndex) {
    if (!_padSubsystem || !SDL_IsGameController(deviceIndex)) return;
    // A pad present at startup can arrive twice, from the constructor's loop and from its added
    // event; the instance id reveals the second.
    if (FindPad(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        Log::Warning(Str("gamepad ", deviceIndex, " cannot be opened: ", SDL_GetError()));
        return;
    }
    Pad pad;
    pad.controller = c;
    pad.instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    _pads.push_back(pad);
    _input.GamepadConnected();
    // SDL returns null when it knows no name for the controller, hence the fallback in the
    // message.
    const char* name = SDL_GameControllerName(c);
    Log::Message(Str("gamepad connected: ", name ? name : "unnamed"));
}

// The order matters: the pad is released while still in _pads, so that the merged state is worked
// out again and Input gets the changes, then its handle is closed, and only then is it erased. If
// two pads hold South and one is closed, Input gets no button up, because the other still holds
// it.
void Platform::ClosePad(std::int32_t instance) {
    Pad* pad = FindPad(instance);
    if (!pad) return;
    // Let go of what it held, so what the other pads hold is all that is left.
    for (int b = 0; b < kGamepadButtonCount; ++b) SetPadButton(*pad, static_cast<GamepadButton>(b), false);
    for (int a = 0; a < kGamepadAxisCount; ++a) SetPadAxis(*pad, static_cast<GamepadAxis>(a), 0);
    SDL_GameControllerClose(static_cast<SDL_GameController*>(pad->controller));
    // The pointer minus the start of the vector is the pad's index. `pad` is no longer valid after
    // the erase.
    _pads.erase(_pads.begin() + (pad - _pads.data()));
    _input.GamepadDisconnected();
}

// Compares whether any pad holds the button before and after the change, and tells Input only when
// that differs. With pads 1 and 2 pressing the same button in turn, Input gets one down at the
// first press and one up at the last release.
void Platform::SetPadButton(Pad& pad, GamepadButton button, bool down) {
    const auto i = static_cast<std::size_t>(button);
    auto anyHeld = [this, i] {
        return std::any_of(_pads.begin(), _pads.end(), [i](const Pad& p) { return p.held[i]; });
    };
    const bool before = anyHeld();
    pad.held[i] = down;
    const bool after = anyHeld();
    if (before == after) return;
    after ? _input.GamepadButtonDown(button) : _input.GamepadButtonUp(button);
}

void Platform::SetPadAxis(Pad& pad, GamepadAxis axis, float value) {
    pad.axes[static_cast<std::size_t>(axis)] = value;
    FeedPadAxis(axis);
}

// The merged value is the one furthest from zero with its sign kept: 0.3 on one pad and -0.8 on
// another give -0.8. On a tie in distance the pad opened earlier wins, because the comparison is
// strict.
void Platform::FeedPadAxis(GamepadAxis axis) {
    const auto i = static_cast<std::size_t>(axis);
    float value = 0;
    for (const Pad& p : _pads)
        if (std::abs(p.axes[i]) > std::abs(value)) value = p.axes[i];
    // Movement of a pad that is not the furthest leaves the merged value as it was and is not
    // passed on.
    if (value == _padAxesFed[i]) return;
    _padAxesFed[i] = value;
    _input.GamepadAxisMotion(axis, value);
}

// Clears the records without calling Input, so it has to go together with Input's ReleaseAll or
// the two sides would disagree about what is held.
void Platform::ForgetPadState() {
    // Input lets go of its side through ReleaseAll.
    for (Pad& p : _pads) {
        p.held.fill(false);
        p.axes.fill(0);
    }
    // Zeroing the last fed values as well lets ResyncPadAxes report a stick still held at 0.7 as a
    // change from 0; with 0.7 left here, FeedPadAxis would skip it.
    _padAxesFed.fill(0);
}

// Reads the current position of each axis from SDL rather than waiting for motion events. All pads
// are read before anything is fed, so Input gets one final value per axis and none mixed from old
// and new readings.
void Platform::ResyncPadAxes() {
    for (Pad& p : _pads)
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
            GamepadAxis axis;
            if (!PadAxisOf(a, axis)) continue;
            auto* c = static_cast<SDL_GameController*>(p.controller);
            p.axes[static_cast<std::size_t>(axis)] =
                PadAxisValue(axis, SDL_GameControllerGetAxis(c, static_cast<SDL_GameControllerAxis>(a)));
        }
    for (int a = 0; a < kGamepadAxisCount; ++a) FeedPadAxis(static_cast<GamepadAxis>(a));
}

// Only ever sets _resized and leaves clearing it to PumpEvents, so several calls in one pump add
// up: a change seen by an early call is not lost when a later one finds the size settled.
void Platform::RefreshSize() {
    auto* w = static_cast<SDL_Window*>(_window.NativeHandle());
    SDL_GetWindowSize(w, &_windowWidth, &_windowHeight);
    const int oldW = _width, oldH = _height;
    _width = _window.Width();
    _height = _window.Height();
    if (_width != oldW || _height != oldH) _resized = true;
}

// Maps SDL's device and finger pair to a small id. A finger already in the table keeps its id, a
// new one is added only when `down` is true, and otherwise the result is negative, which the
// caller skips.
int Platform::FingerId(std::int64_t device, std::int64_t finger, bool down) {
    const auto key = std::make_pair(device, finger);
    if (auto it = _fingers.find(key); it != _fingers.end()) return it->second;
    if (!down) return -2;  // never seen going down: ignore
    // The lowest id not in use, like the ids phones hand out.
    auto used = [this](int candidate) {
        for (const auto& [k, v] : _fingers)
            if (v == candidate) return true;
        return false;
    };
    // With ids 0, 1 and 2 in use and finger 1 lifted, the next finger down gets 1 again.
    int id = 0;
    while (used(id)) ++id;
    _fingers[key] = id;
    return id;
}

// Several window events can mean the same state, such as minimized followed by hidden; the early
// return makes that one notification to the World.
void Platform::SetPaused(World& world, bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    world.NotifyPause(paused);
}

void Platform::PumpEvents(World& world) {
    // Cleared before RefreshSize, so that a change of size since the last pump counts as one of
    // this pump.
    _resized = false;
    RefreshSize();
    // Mouse coordinates are window points from the top; Input wants drawable pixels
    // from the bottom (they differ on high-density screens).
    auto pixels = [this](float x, float y) {
        // A window size of 0, as may occur while it has no area, falls back to a scale of 1
        // instead of dividing by zero.
        const float sx = _windowWidth > 0 ? static_cast<float>(_width) / _windowWidth : 1.0f;
        const float sy = _windowHeight > 0 ? static_cast<float>(_height) / _windowHeight : 1.0f;
        // The half moves the position to the centre of the window point. In an 800x600 window with
        // 1600x1200 pixels, the top left point (0, 0) becomes (1, 1199).
        return Vec2((x + 0.5f) * sx, (static_cast<float>(_windowHeight) - y - 0.5f) * sy);
    };
    // SDL gives finger positions as fractions of the window, 0..1 from the top left, so they scale
    // straight to pixels: ny = 0.25 at a height of 1200 gives y = 900.
    auto fingerPixels = [this](float nx, float ny) {
        return Vec2(nx * static_cast<float>(_width), (1.0f - ny) * static_cast<float>(_height));
    };

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            // Nothing here sets _quit back, so the request stands until the owner of the loop acts
            // on it. The rest of the queue is still drained.
            case SDL_APP_TERMINATING: _quit = true; break;
            case SDL_APP_WILLENTERBACKGROUND: SetPaused(world, true); break;
            case SDL_APP_DIDENTERFOREGROUND: SetPaused(world, false); break;

            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN: SetPaused(world, true); break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED: SetPaused(world, false); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        // The assignment inside the call updates _focused and passes the new value
                        // on; the test before it keeps a repeated event from notifying twice.
                        if (!_focused) world.NotifyFocus(_focused = true);
                        // A stick held through the switch sends nothing until it moves.
                        ResyncPadAxes();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (_focused) world.NotifyFocus(_focused = false);
                        // Releases made elsewhere never come back to us.
                        _input.ReleaseAll();
                        // Also makes a button held through the switch count as released: its later
                        // button up changes nothing, and only a new press reaches Input.
                        ForgetPadState();
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: RefreshSize(); break;
                    default: break;
                }
                break;

            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const Key key = KeyOf(e.key.keysym.scancode);
                if (key == Key::Unknown) break;
                if (e.type == SDL_KEYUP) {
                    _input.KeyUp(key);
                    break;
                }
                if (e.key.repeat) break;  // held keys are held; repeats are for text
                _input.KeyDown(key);
                if (key == Key::F11 && _config.fullscreenKey) {
                    _window.SetFullscreen(!_window.Fullscreen());
                    // Takes up the new size at once, so mouse and touch events later in this same
                    // pump are converted with it.
                    RefreshSize();
                }
                if (key == Key::F12 && _config.screenshotKey) _screenshotRequested = true;
                break;
            }

            // Mouse events the window system makes up from touches are dropped: the
            // fingers come as themselves.
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    _input.MouseMove(pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                MouseButton b;
                // The synthetic mouse is tested first; `b` is read further down only if ButtonOf
                // filled it in.
                if (e.button.which == SDL_TOUCH_MOUSEID || !ButtonOf(e.button.button, b)) break;
                const Vec2 p = pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    _input.MouseDown(b, p);
                else
                    _input.MouseUp(b, p);
                break;
            }
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                    // SDL marks the wheel as flipped when the system scrolls in the "natural"
                    // direction; multiplying by -1 undoes that, so a given turn of the wheel has
                    // the same sign under either setting.
                    const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                    _input.MouseWheel(Vec2(e.wheel.preciseX, e.wheel.preciseY) * flip);
                }
                break;

            // Touches made up from the mouse are dropped too: Input's mouse finger does that.
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                // Covers a touch device that SDL did not list when the constructor counted them:
                // the first real finger turns the simulation off.
                _input.SetMouseSimulatesTouch(false);
                const bool down = e.type == SDL_FINGERDOWN;
                const int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, down);
                if (id < 0) break;
                const Vec2 p = fingerPixels(e.tfinger.x, e.tfinger.y);
                if (down) {
                    _input.TouchDown(id, p);
                } else if (e.type == SDL_FINGERMOTION) {
                    _input.TouchMove(id, p);
                } else {
                    _input.TouchUp(id, p);
                    // Erased only after TouchUp has used the id. Without this the id would stay
                    // taken and new fingers would get ever higher ones.
                    _fingers.erase({e.tfinger.touchId, e.tfinger.fingerId});
                }
                break;
            }

            // `which` means different things in these two events: a device index when added, an
            // instance id when removed, matching what OpenPad and ClosePad take.
            case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                GamepadButton b;
                Pad* pad = FindPad(e.cbutton.which);
                // Events from a pad that is not open, or for a button without a mapping, are
                // skipped.
                if (pad && PadButtonOf(e.cbutton.button, b)) SetPadButton(*pad, b, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                GamepadAxis a;
                Pad* pad = FindPad(e.caxis.which);
                if (pad && PadAxisOf(e.caxis.axis, a)) SetPadAxis(*pad, a, PadAxisValue(a, e.caxis.value));
                break;
            }
            default: break;
        }
    }
}

void Platform::Present() {
    if (_screenshotRequested) {
        // Cleared before saving, so a failed screenshot is not tried again on each following
        // frame.
        _screenshotRequested = false;
        SaveScreenshot();
    }
    _window.Swap();
}

std::string Platform::SaveScreenshot() {
    const std::string folder = _config.screenshotFolder.empty() ? ScreenshotFolder() : _config.screenshotFolder;
    if (folder.empty()) return {};
    std::error_code ec;
    // The error_code form does not throw; if the folder cannot be made, writing the PNG fails
    // below and the caller gets an empty string.
    std::filesystem::create_directories(folder, ec);
    const std::string file = TimestampName(folder);
    return SaveScreenshot(file) ? file : std::string();
}

bool Platform::SaveScreenshot(const std::string& file) {
    const int w = _window.Width(), h = _window.Height();
    // Past this point both sizes are positive, which the buffer sizes and the row indexing below
    // rely on.
    if (w <= 0 || h <= 0) {
        Log::Error("screenshot: the window has no drawable area");
        return false;
    }
    GLint readFramebuffer = 0;
    // The current read framebuffer is remembered and bound again after the read, so a renderer
    // that had its own bound finds it unchanged.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows must be exactly w * 4 bytes apart, as the copy below assumes. An alignment of 8 would
    // pad a row 3 pixels wide from 12 bytes to 16 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<unsigned char> pixels(row * static_cast<std::size_t>(h));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));

    // GL rows come bottom-up; the file's go top-down. The back buffer's alpha is
    // whatever blending left there: a picture of the screen is opaque.
    std::vector<unsigned char> image(pixels.size());
    for (int y = 0; y < h; ++y) {
        // With h = 3, output row 0 is read from GL row 2, row 1 from row 1 and row 2 from row 0.
        const unsigned char* src = &pixels[static_cast<std::size_t>(h - 1 - y) * row];
        unsigned char* dst = &image[static_cast<std::size_t>(y) * row];
        for (std::size_t i = 0; i < row; i += 4) {
            dst[i] = src[i], dst[i + 1] = src[i + 1], dst[i + 2] = src[i + 2];
            dst[i + 3] = 255;
        }
    }
    // stbi_write_png returns 0 on failure; its last argument is the distance between rows in
    // bytes.
    if (!stbi_write_png(file.c_str(), w, h, 4, image.data(), static_cast<int>(row))) {
        Log::Error(Str("screenshot: cannot write ", file));
        return false;
    }
    Log::Message(Str("screenshot saved to ", file));
    return true;
}

}  // namespace engine
