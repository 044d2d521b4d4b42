// The platform's event pump on a real (offscreen) window: window-system events become
// Input state in pixels from the bottom-left, gamepads (the window system's virtual
// ones, so their events take the real path) become pad state, pause, focus and quit
// reach the World, and screenshots are the back buffer the right way up in the right
// folder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>

#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/UserFolders.h"
#include "engine/platform/Window.h"
#include "tests/support/TestWorld.h"

namespace ui_tests {
namespace {

namespace fs = std::filesystem;
using engine::GamepadAxis;
using engine::GamepadButton;
using engine::Input;
using engine::Key;
using engine::Vec2;

// The process id is part of the name, so two test processes running at once do not delete each
// other's folders.
fs::path TempRoot() { return fs::temp_directory_path() / ("battle-ui-" + std::to_string(getpid())); }

// Clears what an earlier call left under the same name, then creates the folder along with
// TempRoot() if that is missing. Asking for a name again therefore empties the earlier folder. The
// overloads used here throw on failure, which fails the test.
fs::path FreshFolder(const std::string& name) {
    const fs::path dir = TempRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Environments are torn down after the last test, so one removal covers the folders of the whole
// run. Removing a root that was never created is not an error.
struct RemoveTempRoot : ::testing::Environment {
    void TearDown() override { fs::remove_all(TempRoot()); }
};
// Registered while statics are initialised, before the tests run. GoogleTest takes ownership of
// the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kRemoveTempRoot =
    ::testing::AddGlobalTestEnvironment(new RemoveTempRoot);

// Sets environment variables for a scope and puts the old values back.
class ScopedEnv {
public:
    // The old value is copied into a string before the variable changes, because setenv may
    // invalidate the pointer getenv returned. A null optional unsets the variable, while an empty
    // string leaves it set but empty; the state folder test relies on that difference.
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        _saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // Restores newest first, so a name set twice ends at its first value: with HOME at a, Set b
    // then Set c saves a and b, and the way back writes b, then a.
    ~ScopedEnv() {
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it)
            it->second ? setenv(it->first.c_str(), it->second->c_str(), 1) : unsetenv(it->first.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

// Both callbacks write to one list, so a test can check the order of pause and focus changes as
// well as their number.
struct AppHooks : engine::Component {
    std::vector<std::string> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
};

// Tests push made-up SDL events, call Pump(), then look at the input, the platform and the world.
// The platform is declared after the window and the input it is built from, so it is destroyed
// before them.
class PlatformPump : public ::testing::Test {
protected:
    // The final 0 keeps a driver already chosen in the environment. Suites derived from this
    // fixture run this too.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The hidden test window never has the keyboard focus, without which pad
        // events are dropped.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }

    std::string error;
    std::unique_ptr<engine::Window> window;
    testing_support::TestWorld tw{{.withContent = false}};
    Input input;
    // Optional because it needs the window that SetUp opens, and because the pad tests destroy it
    // and build another midway.
    std::optional<engine::Platform> platform;
    // GoogleTest makes a new fixture object for each test, so this initialiser hands every test an
    // empty folder; the screenshot counts depend on that.
    fs::path shots = FreshFolder("shots");

    void SetUp() override {
        engine::WindowConfig config;
        config.width = 320;
        config.height = 200;
        config.hidden = true;
        config.vsync = false;
        window = engine::Window::Create(config, error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // window without checking it again.
        ASSERT_TRUE(window) << error;
        tw->AddSystem(&input);
        tw->SetService(&input);
        engine::PlatformConfig pc;
        pc.screenshotFolder = shots.string();
        platform.emplace(*window, input, pc);
        // What the window system says about the new window is not this test's.
        platform->PumpEvents(tw.world());
        // Finishes a frame on those first events too, so the first Pump() of a test reports what
        // the test itself pushed.
        tw.Frame();
    }

    SDL_Window* Sdl() const { return static_cast<SDL_Window*>(window->NativeHandle()); }
    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
    // number on error. The assertion leaves just this helper; the calling test records the failure
    // and carries on.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // The state is derived from the type so the two cannot disagree. The scancode is filled in but
    // the keycode stays zero, so this suits code that reads physical keys.
    void PushKey(Uint32 type, SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(Sdl());
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        Push(e);
    }
    // Coordinates are SDL's, from the top-left of the window. The default device 0 stands for an
    // ordinary mouse; SDL_TOUCH_MOUSEID marks an event SDL derived from a touch.
    void PushButton(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(Sdl());
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    // Position is a fraction of the window from its top-left, 0 to 1, not pixels. The touch device
    // is the same for every call, so fingers differ by their finger id alone.
    void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    // The event's two data fields stay zero, so this fits window events that carry no size or
    // position.
    void PushWindow(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(Sdl());
        e.window.event = id;
        Push(e);
    }
    // Events must be pumped before the frame runs so that the frame sees them. Presses and
    // releases can still be queried after the call and are gone after the next one.
    void Pump() {
        platform->PumpEvents(tw.world());
        tw.Frame();
    }
};

TEST_F(PlatformPump, KeysMouseAndFingersArriveInPixelsFromTheBottom) {
    const int w = platform->Width(), h = platform->Height();
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);

    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W, true);  // auto-repeat is no new press
    PushButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    PushButton(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_TOUCH_MOUSEID);  // made up from a touch: dropped
    Pump();
    EXPECT_TRUE(input.WasPressed(Key::W));
    EXPECT_EQ(input.GetAxis("Vertical"), 1.0f);
    EXPECT_TRUE(input.WasPressed(engine::MouseButton::Left));
    // The centre of the clicked pixel, flipped: x is 10 + 0.5 and y is 200 - 20.5 = 179.5.
    EXPECT_EQ(input.MousePosition(), Vec2(10.5f, h - 20.5f));
    ASSERT_EQ(input.TouchCount(), 1);  // no touch screen: the mouse is a finger
    EXPECT_EQ(input.GetTouch(0).id, Input::kMouseFingerId);

    // A repeat arriving in a later frame must keep the key held without reporting a second press.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W, true);
    Pump();
    EXPECT_FALSE(input.WasPressed(Key::W));
    EXPECT_TRUE(input.IsHeld(Key::W));

    // A real finger: from then on fingers are fingers and the mouse a mouse.
    PushButton(SDL_MOUSEBUTTONUP, 10, 20);
    // SDL's large finger id becomes touch id 0. A quarter from the left is 80 px, and a quarter
    // from the top is 150 px from the bottom.
    PushFinger(SDL_FINGERDOWN, 987654321, 0.25f, 0.25f);
    Pump();
    EXPECT_FALSE(input.MouseSimulatesTouch());
    const engine::Touch* finger = input.FindTouch(0);
    ASSERT_NE(finger, nullptr);
    EXPECT_EQ(finger->phase, engine::TouchPhase::Began);
    EXPECT_EQ(finger->position, Vec2(0.25f * w, 0.75f * h));

    PushFinger(SDL_FINGERMOTION, 987654321, 0.5f, 0.5f);
    PushFinger(SDL_FINGERDOWN, 55, 0.9f, 0.1f);  // a second finger gets the next id
    Pump();
    EXPECT_EQ(input.FindTouch(0)->position, Vec2(0.5f * w, 0.5f * h));
    ASSERT_NE(input.FindTouch(1), nullptr);
    EXPECT_EQ(input.FindTouch(1)->position, Vec2(0.9f * w, 0.9f * h));

    PushFinger(SDL_FINGERUP, 987654321, 0.5f, 0.5f);
    PushKey(SDL_KEYUP, SDL_SCANCODE_W);
    Pump();
    // A lifted finger can still be found for the frame in which it ended, so its release can be
    // noticed.
    EXPECT_EQ(input.FindTouch(0)->phase, engine::TouchPhase::Ended);
    EXPECT_TRUE(input.WasReleased(Key::W));
    // The lifted finger's id is free again.
    PushFinger(SDL_FINGERDOWN, 31337, 0.1f, 0.1f);
    Pump();
    // Finger 55 is still down with id 1, so the newcomer takes the freed 0 rather than 2.
    ASSERT_NE(input.FindTouch(0), nullptr);
    EXPECT_EQ(input.FindTouch(0)->phase, engine::TouchPhase::Began);
}

TEST_F(PlatformPump, PauseFocusAndQuitReachTheWorld) {
    auto* hooks = tw.Create("App")->AddComponent<AppHooks>();
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_D);
    PushWindow(SDL_WINDOWEVENT_MINIMIZED);
    PushWindow(SDL_WINDOWEVENT_MINIMIZED);  // said twice, notified once
    Pump();
    EXPECT_TRUE(platform->Paused());
    // Minimising pauses but does not let go of keys; losing the focus does that, further down.
    EXPECT_TRUE(input.IsHeld(Key::D));

    PushWindow(SDL_WINDOWEVENT_RESTORED);
    // Queued together with the restore, so one pump has to handle both changes, in order.
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    EXPECT_FALSE(platform->Paused());
    EXPECT_FALSE(platform->Focused());
    // Keys let go while another window had the focus never come back: released here.
    EXPECT_TRUE(input.WasReleased(Key::D));

    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(hooks->seen, (std::vector<std::string>{"pause", "resume", "blur", "focus"}));

    EXPECT_FALSE(platform->QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Pump();
    EXPECT_TRUE(platform->QuitRequested());
}

// A pad of the window system's own making, plugged in for its lifetime.
class VirtualPad {
public:
    // Needs SDL's joystick support running, which PlatformPads sees to. The pad gets as many axes
    // and buttons as the controller enums have, so their values serve directly as axis and button
    // numbers. The instance id is kept because a device index can shift when another pad comes or
    // goes.
    VirtualPad() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        _joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        _instance = _joystick ? SDL_JoystickInstanceID(_joystick) : -1;
    }
    ~VirtualPad() { Unplug(); }
    // A copy would close and detach the same joystick a second time.
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Ok() const { return _joystick != nullptr; }
    // SDL stores the value and turns it into an event at its next joystick update, so a test sees
    // nothing before it pumps.
    void Axis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(_joystick, axis, value); }
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(_joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    // Does nothing the second time, so a test may unplug early and leave the rest to the
    // destructor. The device index is looked up afresh by instance id. After the detach the loop
    // may ask for an index past the end; SDL answers -1, which no opened pad has.
    void Unplug() {
        if (!_joystick) return;
        SDL_JoystickClose(_joystick);
        _joystick = nullptr;
        for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == _instance) SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_Joystick* _joystick = nullptr;
    SDL_JoystickID _instance = -1;
};

// SDL counts subsystem users, so this hold keeps controllers running while a test has no platform.
// The member is initialised before SetUp builds the first platform.
class PlatformPads : public PlatformPump {
protected:
    // Held by the test too, so a platform made afresh finds the same pads.
    bool subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // This body runs before the base fixture's members are destroyed; without the reset the
    // platform would outlive the hold on the subsystem.
    ~PlatformPads() override {
        platform.reset();  // before the pads' subsystem goes
        if (subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
};

TEST_F(PlatformPads, PadsArePluggedPressedAndUnplugged) {
    ASSERT_TRUE(subsystem) << SDL_GetError();
    // A real pad attached to the machine would upset the counts below, so the test stops here if
    // one is seen.
    ASSERT_EQ(input.GamepadCount(), 0);
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    Pump();
    EXPECT_EQ(platform->GamepadCount(), 1);
    EXPECT_EQ(input.GamepadCount(), 1);

    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 1500);  // a stick that never quite centres
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -900);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    Pump();
    EXPECT_TRUE(input.WasPressed(GamepadButton::South));
    EXPECT_TRUE(input.IsHeld(GamepadButton::LeftShoulder));
    EXPECT_NEAR(input.GamepadAxisValue(GamepadAxis::LeftX), 1500 / 32767.0f, 1e-6f);
    EXPECT_NEAR(input.GamepadAxisValue(GamepadAxis::LeftY), 900 / 32767.0f, 1e-6f);  // y flipped to up
    EXPECT_EQ(input.GamepadAxisValue(GamepadAxis::RightTrigger), 1.0f);
    // The raw axis values keep the small offsets, about 0.046 and 0.027, but the named axes apply
    // a dead zone of 0.25 and read exactly zero.
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);

    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed away: forward
    Pump();
    // Flipping -32768 and dividing by 32767 would give slightly more than 1, yet the result has to
    // be exactly 1.
    EXPECT_EQ(input.GamepadAxisValue(GamepadAxis::LeftY), 1.0f);
    EXPECT_EQ(input.GetAxis("Vertical"), 1.0f);

    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 16384);  // half-way towards the player: back
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    Pump();
    EXPECT_TRUE(input.WasReleased(GamepadButton::LeftShoulder));
    // Past the dead zone the rest is stretched back to 0..1: (0.5 - 0.25) / 0.75 is about 0.333,
    // negative because the stick is pulled back. The tolerance covers 16384 / 32767 being a little
    // over a half.
    EXPECT_NEAR(input.GetAxis("Vertical"), -(0.5f - 0.25f) / 0.75f, 1e-3f);

    // Focus lost: the pad lets go like the keys. Back again: the stick is read as it
    // stands, the button held through it must be pressed anew.
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    EXPECT_TRUE(input.WasReleased(GamepadButton::South));
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_NEAR(input.GetAxis("Vertical"), -(0.5f - 0.25f) / 0.75f, 1e-3f);
    EXPECT_FALSE(input.IsHeld(GamepadButton::South));
    // The button was already let go when the focus went, so lifting it for real must not report a
    // second release.
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    Pump();
    EXPECT_FALSE(input.WasReleased(GamepadButton::South));
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Pump();
    EXPECT_TRUE(input.WasPressed(GamepadButton::South));

    // A platform made while the pad is plugged in opens it at once, and only once.
    platform.reset();
    // With no platform there is nothing to pump; a frame alone has to show that its pads and held
    // buttons are gone.
    tw.Frame();
    EXPECT_EQ(input.GamepadCount(), 0);
    EXPECT_FALSE(input.IsHeld(GamepadButton::South));
    platform.emplace(*window, input);
    // The second pump gives a late device-added event the chance to count the pad twice, which the
    // checks below would catch.
    Pump();
    Pump();
    EXPECT_EQ(platform->GamepadCount(), 1);
    EXPECT_EQ(input.GamepadCount(), 1);

    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Pump();
    EXPECT_EQ(input.GetAxis("Horizontal"), -1.0f);
    // Pulled out with the D-pad button down and the left stick still at 16384, so both axes have
    // to fall to zero without any release event from the pad.
    pad.Unplug();
    Pump();
    EXPECT_EQ(platform->GamepadCount(), 0);
    EXPECT_FALSE(input.HasGamepad());
    EXPECT_TRUE(input.WasReleased(GamepadButton::DPadLeft));
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
}

TEST_F(PlatformPads, TwoPadsActAsOne) {
    ASSERT_TRUE(subsystem) << SDL_GetError();
    VirtualPad first, second;
    ASSERT_TRUE(first.Ok() && second.Ok()) << SDL_GetError();
    Pump();
    ASSERT_EQ(input.GamepadCount(), 2);

    // Both pads hold the same button while their sticks disagree, 0.5 against -1, so the checks
    // show how the two are merged.
    first.Button(SDL_CONTROLLER_BUTTON_B, true);
    second.Button(SDL_CONTROLLER_BUTTON_B, true);
    first.Axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    second.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Pump();
    EXPECT_TRUE(input.WasPressed(GamepadButton::East));
    EXPECT_EQ(input.GamepadAxisValue(GamepadAxis::LeftX), -1.0f);  // the pad pushed furthest

    first.Button(SDL_CONTROLLER_BUTTON_B, false);
    second.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Pump();
    EXPECT_TRUE(input.IsHeld(GamepadButton::East));  // the second still holds it
    EXPECT_FALSE(input.WasReleased(GamepadButton::East));
    // With the second stick centred, the first pad's 16384 / 32767 is now the larger deflection.
    EXPECT_NEAR(input.GamepadAxisValue(GamepadAxis::LeftX), 0.5f, 1e-4f);

    // Unplugging the pad that holds it lets go; the other pad's stick stays.
    second.Unplug();
    Pump();
    EXPECT_EQ(input.GamepadCount(), 1);
    EXPECT_TRUE(input.WasReleased(GamepadButton::East));
    EXPECT_NEAR(input.GamepadAxisValue(GamepadAxis::LeftX), 0.5f, 1e-4f);
}

TEST_F(PlatformPump, F11TogglesFullscreen) {
    ASSERT_FALSE(window->Fullscreen());
    // Down and up arrive in one pump: the release must not toggle back, and the press must still
    // be reported.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F11);
    PushKey(SDL_KEYUP, SDL_SCANCODE_F11);
    Pump();
    EXPECT_TRUE(window->Fullscreen());
    EXPECT_TRUE(input.WasPressed(Key::F11));  // the game sees the key too
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F11);
    Pump();
    EXPECT_FALSE(window->Fullscreen());
}

TEST_F(PlatformPump, FollowsTheWindowSize) {
    // SDL queues the size event itself, so none is pushed here.
    SDL_SetWindowSize(Sdl(), 400, 300);
    Pump();
    EXPECT_TRUE(platform->Resized());
    EXPECT_EQ(platform->Width(), 400);
    EXPECT_EQ(platform->Height(), 300);
    // The resized flag covers one pump; a second without a size change clears it.
    Pump();
    EXPECT_FALSE(platform->Resized());
    // Mouse coordinates follow the new height.
    PushButton(SDL_MOUSEBUTTONDOWN, 0, 0);
    Pump();
    // The centre of the top-left pixel is 300 - 0.5 from the bottom; the old height would have
    // given 199.5.
    EXPECT_EQ(input.MousePosition(), Vec2(0.5f, 299.5f));
}

// Top half red, bottom half blue.
void DrawHalves(int w, int h) {
    // Clears obey the scissor box, so two clears paint two halves without a shader. GL counts rows
    // from the bottom: at height 200, red covers rows 100 to 199 and blue 0 to 99. An odd row goes
    // to red.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, h / 2, w, h - h / 2);
    glClearColor(1, 0, 0, 0.25f);  // an alpha the picture must not keep
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, w, h / 2);
    glClearColor(0, 0, 1, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left on, the box would clip later clears in this context.
    glDisable(GL_SCISSOR_TEST);
}

// Directory order is unspecified, so callers should rely on the count, or on an element when there
// is just one.
std::vector<fs::path> Pngs(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".png") out.push_back(entry.path());
    return out;
}

TEST_F(PlatformPump, ScreenshotsAreTheBackBufferTheRightWayUp) {
    const int w = window->Width(), h = window->Height();
    DrawHalves(w, h);
    const fs::path file = shots / "direct.png";
    ASSERT_TRUE(platform->SaveScreenshot(file.string()));
    int fw = 0, fh = 0, channels = 0;
    // Asking for four channels gives a fixed stride of 4 bytes whatever the file holds. Row 0 is
    // the top of the picture, while GL reads from the bottom, so a missing flip would put blue at
    // (5, 5).
    unsigned char* png = stbi_load(file.c_str(), &fw, &fh, &channels, 4);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(fw, w);
    ASSERT_EQ(fh, h);
    auto at = [&](int x, int y) { return &png[(static_cast<std::size_t>(y) * fw + x) * 4]; };  // y from the top
    EXPECT_EQ(at(5, 5)[0], 255);
    EXPECT_EQ(at(5, 5)[2], 0);
    EXPECT_EQ(at(5, 5)[3], 255);
    EXPECT_EQ(at(5, fh - 5)[0], 0);
    EXPECT_EQ(at(5, fh - 5)[2], 255);
    stbi_image_free(png);
    // Removed so that the folder holds no picture when the F12 part starts counting.
    fs::remove(file);

    // F12: saved at the next present, before the swap, with a time-stamped name.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
    // Pumped without a frame: the key press alone must not write a file, since the picture is
    // drawn afterwards.
    platform->PumpEvents(tw.world());
    EXPECT_TRUE(Pngs(shots).empty());
    DrawHalves(w, h);
    platform->Present();
    const auto saved = Pngs(shots);
    ASSERT_EQ(saved.size(), 1u);
    // An rfind that may match at position 0 alone is a starts-with test.
    EXPECT_EQ(saved[0].filename().string().rfind("battle-", 0), 0u);
    platform->Present();  // one request, one picture
    EXPECT_EQ(Pngs(shots).size(), 1u);
    fs::remove_all(shots);
}

TEST(UserFolders, ScreenshotsGoToThePicturesFolderOrTheDataFolder) {
    struct Case {
        const char* name;
        const char* userDirs;  // user-dirs.dirs content, or null for none
        bool picturesExists;
        bool configElsewhere;  // the file is under XDG_CONFIG_HOME rather than ~/.config
        const char* expected;  // below the home folder
    };
    // The rows follow the order of choice: the configured pictures folder, then an existing
    // ~/Pictures, then the data folder. An entry that names the home folder itself counts as no
    // choice and falls through to the next step.
    const Case cases[] = {
        {"the user's pictures folder", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Shots\"\n",
         false, false, "Shots"},
        {"found through XDG_CONFIG_HOME", "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n", false, true, "Elsewhere"},
        {"set to home: disabled", "XDG_PICTURES_DIR=\"$HOME/\"\n", true, false, "Pictures"},
        {"no file, ~/Pictures exists", nullptr, true, false, "Pictures"},
        {"other folders only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", false, false, ".local/share/battle/screenshots"},
        {"nothing at all", nullptr, false, false, ".local/share/battle/screenshots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = FreshFolder("home");
        ScopedEnv env;
        // Pointing HOME at a temporary folder keeps the user's real folders out of the test. The
        // guard lives inside the loop, so each case starts from the original environment.
        env.Set("HOME", home.string());
        // Unset so that the last fallback lands under the temporary home, whatever the machine has
        // configured.
        env.Set("XDG_DATA_HOME", std::nullopt);
        env.Set("XDG_CONFIG_HOME", c.configElsewhere ? std::optional<std::string>((home / "cfg").string())
                                                     : std::nullopt);
        if (c.userDirs) {
            const fs::path config = c.configElsewhere ? home / "cfg" : home / ".config";
            fs::create_directories(config);
            std::ofstream(config / "user-dirs.dirs") << c.userDirs;
        }
        if (c.picturesExists) fs::create_directories(home / "Pictures");
        const std::string folder = engine::ScreenshotFolder();
        // Compared as paths, so a doubled separator in the returned string would not matter.
        EXPECT_EQ(fs::path(folder), home / c.expected);
        EXPECT_TRUE(fs::is_directory(folder)) << "created when missing";
        fs::remove_all(home);
    }
}

TEST(UserFolders, TheStateFolderIsXdgStateHomeElseUnderHome) {
    const fs::path home = FreshFolder("state-home");
    // The optional tells unset from set but empty; both must lead to the default under the home
    // folder.
    const struct {
        const char* name;
        std::optional<std::string> xdgState;
        fs::path expected;
    } cases[] = {
        {"XDG_STATE_HOME set", (home / "st").string(), home / "st" / "battle"},
        {"unset", std::nullopt, home / ".local/state/battle"},
        {"empty counts as unset", std::string(), home / ".local/state/battle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        env.Set("HOME", home.string());
        env.Set("XDG_STATE_HOME", c.xdgState);
        EXPECT_EQ(fs::path(engine::StateFolder()), c.expected);
        // Asking for the state folder just works out its name, unlike the screenshot folder, which
        // is created on request.
        EXPECT_FALSE(fs::exists(c.expected)) << "not created";
    }
    fs::remove_all(home);
}

}  // namespace
}  // namespace ui_tests
