// The input service: keys, mouse buttons and position, touches, gamepads, and named
// virtual axes, as seen by game code during one frame.
//
// Its owner creates it before the World and registers it, like the other services:
//     engine::Input input;
//     world.AddSystem(&input);    // its InputStep makes each frame's state
//     world.SetService(&input);
// The platform (or a test, or an autopilot) feeds events at any time; they take
// effect at the next frame's input step (step 2), so every component of one frame
// sees the same state. A press or release is visible for exactly one frame. When a
// press and its release (or a touch's start and end) arrive between the same two
// frames, the release waits one frame: the press is still seen, and the button's
// held state lasts that frame. Gamepad buttons follow the same rule; a pad's axis
// motion and connections take effect at the next input step, never later.
//
// Positions are pixels of the drawable, origin at the bottom-left, y up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/input/Gamepad.h"
#include "engine/input/Key.h"

namespace engine {

enum class TouchPhase : std::uint8_t {
    Began,       // first frame of the touch
    Moved,       // moved this frame
    Stationary,  // down, did not move this frame
    Ended,       // lifted this frame; gone the next
};

struct Touch {
    int id = 0;            // stable while the finger is down; kMouseFingerId for the mouse
    Vec2 position{0};      // pixels
    Vec2 startPosition{0}; // where it began
    Vec2 delta{0};         // moved this frame
    TouchPhase phase = TouchPhase::Began;
};

class Input final : public FrameSystem {
public:
    // The finger the left mouse button plays while the mouse stands in for touch.
    static constexpr int kMouseFingerId = -1;

    Input();
    // Leaves the current world's systems and services if it is registered there.
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The current world's input service, or null.
    static Input* Current();

    // ---- feeding: platform, tests, autopilot; applied at the next input step ----
    void KeyDown(Key key);
    void KeyUp(Key key);
    void MouseMove(Vec2 position);
    void MouseDown(MouseButton button, Vec2 position);
    void MouseUp(MouseButton button, Vec2 position);
    void MouseWheel(Vec2 delta);  // x right, y away from the user; notches
    // Touch ids are the feeder's (small non-negative numbers); a down for an id
    // already down counts as a move.
    void TouchDown(int id, Vec2 position);
    void TouchMove(int id, Vec2 position);
    void TouchUp(int id, Vec2 position);
    // Gamepads. All connected pads act as one: the game has one player, and a second
    // pad is a spare. The count goes up and down with these calls; the last pad going
    // lets go of every pad button and centres every pad axis.
    void GamepadConnected();
    void GamepadDisconnected();
    void GamepadButtonDown(GamepadButton button);
    void GamepadButtonUp(GamepadButton button);
    // `value` in [-1, 1] (clamped; NaN reads as rest); sticks are x right, y up
    // positive, triggers 0 at rest. The raw value: dead zones apply when it is read.
    void GamepadAxisMotion(GamepadAxis axis, float value);
    // Everything held lets go, gamepad buttons and axes included (focus lost: the
    // releases would never arrive).
    void ReleaseAll();
    // Scripting shorthands: a press and its release, seen in two consecutive frames.
    void TapKey(Key key) {
        KeyDown(key);
        KeyUp(key);
    }
    void Click(Vec2 position, MouseButton button = MouseButton::Left) {
        MouseDown(button, position);
        MouseUp(button, position);
    }
    void Tap(int id, Vec2 position) {
        TouchDown(id, position);
        TouchUp(id, position);
    }
    void TapGamepadButton(GamepadButton button) {
        GamepadButtonDown(button);
        GamepadButtonUp(button);
    }
    // Events waiting for an input step (deferred releases included).
    std::size_t PendingEvents() const { return _queue.size(); }

    // While true (the default; the platform clears it when a touch screen exists) the
    // left mouse button is also a finger, so touch-driven code works with a mouse.
    void SetMouseSimulatesTouch(bool on) { _mouseIsFinger = on; }
    bool MouseSimulatesTouch() const { return _mouseIsFinger; }

    // FrameSystem, step 2: clears last frame's pressed/released flags and ended
    // touches, then applies the queued events. Callable directly without a World.
    void InputStep() override;

    // ---- this frame's state ----
    bool IsHeld(Key key) const { return Flags(key) & kHeld; }
    bool WasPressed(Key key) const { return Flags(key) & kPressed; }
    bool WasReleased(Key key) const { return Flags(key) & kReleased; }
    bool AnyKeyHeld() const;
    bool AnyKeyPressed() const;

    bool IsHeld(MouseButton b) const { return Flags(b) & kHeld; }
    bool WasPressed(MouseButton b) const { return Flags(b) & kPressed; }
    bool WasReleased(MouseButton b) const { return Flags(b) & kReleased; }
    Vec2 MousePosition() const { return _mousePosition; }
    Vec2 MouseDelta() const { return _mouseDelta; }
    Vec2 MouseScrollDelta() const { return _wheel; }

    // Touches in the order they began, ended ones included for their last frame.
    int TouchCount() const { return static_cast<int>(_touches.size()); }
    const std::vector<Touch>& Touches() const { return _touches; }
    const Touch& GetTouch(int index) const;  // index < TouchCount()
    const Touch* FindTouch(int id) const;    // null when that finger is not down

    int GamepadCount() const { return _gamepads; }
    bool HasGamepad() const { return _gamepads > 0; }
    bool IsHeld(GamepadButton b) const { return Flags(b) & kHeld; }
    bool WasPressed(GamepadButton b) const { return Flags(b) & kPressed; }
    bool WasReleased(GamepadButton b) const { return Flags(b) & kReleased; }
    // The raw value as fed, no dead zone.
    float GamepadAxisValue(GamepadAxis axis) const {
        const auto i = static_cast<std::size_t>(axis);
        return i < _padAxes.size() ? _padAxes[i] : 0.0f;
    }
    // A stick with its radial dead zone: inside StickDeadZone() of centre it reads
    // exactly 0 (a resting stick never drifts); beyond, the length is rescaled so
    // the rim still reaches 1. Direction is kept; the length is at most 1.
    Vec2 GamepadStickValue(GamepadStick stick) const;
    // Fraction of the stick's travel, 0 .. 0.95 (clamped); 0.25 by default.
    void SetStickDeadZone(float fraction);
    float StickDeadZone() const { return _stickDeadZone; }

    // ---- virtual axes ----
    // The value in [-1, 1]: the sum, clamped, of what a widget set, the axis keys
    // (positive keys +1, negative keys -1), its gamepad stick component (after the
    // dead zone) and its gamepad buttons (+1 / -1). "Horizontal" (D / Right, A / Left,
    // left stick x, D-pad right / left) and "Vertical" (W / Up, S / Down, left stick y,
    // D-pad up / down) exist from the start. An unknown name reads 0 (logged once).
    float GetAxis(std::string_view name) const;
    // A widget's (joystick's) share of an axis, kept until set again; 0 at rest.
    // Takes effect at once. Setting an unknown axis defines it without keys.
    void SetAxis(std::string_view name, float value);
    // Defines or redefines an axis's keys; its widget share is kept.
    void DefineAxis(std::string name, std::vector<Key> positive, std::vector<Key> negative);
    // Binds an axis to a gamepad: `axis` (a stick component read through the stick's
    // dead zone, or a trigger read raw; GamepadAxis::Count for none) and the buttons
    // that push it to its ends (GamepadButton::Count for none). Defines the axis when
    // unknown; its keys and widget share are kept.
    void BindGamepad(std::string_view name, GamepadAxis axis, GamepadButton positive, GamepadButton negative);

private:
    enum : std::uint8_t { kHeld = 1, kPressed = 2, kReleased = 4 };
    enum class EventKind : std::uint8_t {
        KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, Wheel, TouchDown, TouchMove, TouchUp,
        PadButtonDown, PadButtonUp, PadAxis, PadConnected, PadDisconnected, ReleaseAll
    };
    struct Event {
        EventKind kind;
        int code;  // key, mouse button, touch id, pad button or pad axis
        Vec2 position;  // x: a pad axis's value
    };
    struct Axis {
        std::string name;
        std::vector<Key> positive, negative;
        float widget = 0;
        GamepadAxis padAxis = GamepadAxis::Count;
        GamepadButton padPositive = GamepadButton::Count, padNegative = GamepadButton::Count;
    };

    std::uint8_t Flags(Key key) const {
        const auto i = static_cast<std::size_t>(key);
        return i < _keys.size() ? _keys[i] : 0;
    }
    std::uint8_t Flags(MouseButton b) const {
        const auto i = static_cast<std::size_t>(b);
        return i < _buttons.size() ? _buttons[i] : 0;
    }
    std::uint8_t Flags(GamepadButton b) const {
        const auto i = static_cast<std::size_t>(b);
        return i < _padButtons.size() ? _padButtons[i] : 0;
    }
    void Queue(EventKind kind, int code, Vec2 position) { _queue.push_back({kind, code, position}); }
    // Applies one event; false when it must wait for the next frame.
    bool Apply(const Event& e);
    bool ApplyKey(const Event& e);
    // A held/pressed/released byte going down or up; false when it must wait.
    static bool ApplyEdge(std::uint8_t& flags, bool down);
    bool ApplyPad(const Event& e);
    // Queues releases of the held pad buttons (applied now where they can be) and
    // centres the pad's axes.
    void LetGoOfPad();
    bool ApplyMouse(const Event& e);
    bool ApplyTouch(const Event& e);
    void MoveMouseTo(Vec2 position);
    Touch* FindLive(int id);
    Axis* FindAxis(std::string_view name);
    const Axis* FindAxis(std::string_view name) const;

    std::array<std::uint8_t, kKeyCount> _keys{};
    std::array<std::uint8_t, kMouseButtonCount> _buttons{};
    std::array<std::uint8_t, kGamepadButtonCount> _padButtons{};
    std::array<float, kGamepadAxisCount> _padAxes{};
    int _gamepads = 0;
    float _stickDeadZone = 0.25f;
    Vec2 _mousePosition{0};
    Vec2 _mouseDelta{0};
    Vec2 _wheel{0};
    std::vector<Touch> _touches;
    std::vector<Event> _queue;
    std::vector<Event> _work;              // the queue being applied (kept for its capacity)
    std::vector<std::int64_t> _blocked;    // channels with a deferred event this step
    std::vector<Axis> _axes;
    mutable std::vector<std::string> _unknownAxes;  // reported once each
    bool _mouseIsFinger = true;
};

}  // namespace engine
