/*
 * Turns raw key, mouse, touch and gamepad events into one stable picture of input per frame, and
 * mixes them into named axes. The feeding methods append to _queue and change no visible state;
 * InputStep clears the last frame's edges, then runs the queued events through Apply. When an
 * event would hide an earlier press or release from this frame, its handler refuses it, and it
 * goes back into _queue while its channel stays blocked for the rest of the step. SetAxis is the
 * exception: it writes a widget's share at once, past the queue.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Events of one channel (a key, the mouse, a finger) are applied in order: once one
// of them waits for the next frame, the later ones wait behind it.
enum : std::int64_t {
    kKeyChannel = 1, kMouseChannel = 2, kTouchChannel = 3, kPadButtonChannel = 4, kPadChannel = 5
};
// The kind fills the high 32 bits and the code the low 32, so key 5 and finger 5 never share a
// channel. The cast to uint32 matters for negative codes: without it, -1 would sign-extend and
// overwrite the kind.
std::int64_t Channel(std::int64_t kind, int code) {
    return (kind << 32) | static_cast<std::uint32_t>(code);
}
}  // namespace

Input::Input() {
    // DefineAxis creates each entry, and BindGamepad finds it again by name to add the pad's part.
    // The two names must match exactly, or BindGamepad would create a second axis without keys.
    DefineAxis("Horizontal", {Key::D, Key::Right}, {Key::A, Key::Left});
    DefineAxis("Vertical", {Key::W, Key::Up}, {Key::S, Key::Down});
    BindGamepad("Horizontal", GamepadAxis::LeftX, GamepadButton::DPadRight, GamepadButton::DPadLeft);
    BindGamepad("Vertical", GamepadAxis::LeftY, GamepadButton::DPadUp, GamepadButton::DPadDown);
}

Input::~Input() {
    if (World* w = World::Current()) {
        w->RemoveSystem(this);
        // The service slot may hold a different Input, which must stay registered when this one
        // goes.
        if (w->GetService<Input>() == this) w->SetService<Input>(nullptr);
    }
}

Input* Input::Current() {
    const World* w = World::Current();
    return w ? w->GetService<Input>() : nullptr;
}

// ---------------------------------------------------------------- feeding

void Input::KeyDown(Key key) {
    // The upper bound is checked before queuing because ApplyKey indexes _keys with the code and
    // does not check it again. The mouse and gamepad feeders do the same for their arrays.
    if (key != Key::Unknown && static_cast<int>(key) < kKeyCount)
        Queue(EventKind::KeyDown, static_cast<int>(key), {});
}
void Input::KeyUp(Key key) {
    if (key != Key::Unknown && static_cast<int>(key) < kKeyCount)
        Queue(EventKind::KeyUp, static_cast<int>(key), {});
}
void Input::MouseMove(Vec2 position) { Queue(EventKind::MouseMove, 0, position); }
void Input::MouseDown(MouseButton b, Vec2 position) {
    if (static_cast<int>(b) < kMouseButtonCount) Queue(EventKind::MouseDown, static_cast<int>(b), position);
}
void Input::MouseUp(MouseButton b, Vec2 position) {
    if (static_cast<int>(b) < kMouseButtonCount) Queue(EventKind::MouseUp, static_cast<int>(b), position);
}
void Input::MouseWheel(Vec2 delta) { Queue(EventKind::Wheel, 0, delta); }
void Input::TouchDown(int id, Vec2 position) { Queue(EventKind::TouchDown, id, position); }
void Input::TouchMove(int id, Vec2 position) { Queue(EventKind::TouchMove, id, position); }
void Input::TouchUp(int id, Vec2 position) { Queue(EventKind::TouchUp, id, position); }
void Input::ReleaseAll() { Queue(EventKind::ReleaseAll, 0, {}); }
void Input::GamepadConnected() { Queue(EventKind::PadConnected, 0, {}); }
void Input::GamepadDisconnected() { Queue(EventKind::PadDisconnected, 0, {}); }
void Input::GamepadButtonDown(GamepadButton b) {
    if (static_cast<int>(b) < kGamepadButtonCount) Queue(EventKind::PadButtonDown, static_cast<int>(b), {});
}
void Input::GamepadButtonUp(GamepadButton b) {
    if (static_cast<int>(b) < kGamepadButtonCount) Queue(EventKind::PadButtonUp, static_cast<int>(b), {});
}
void Input::GamepadAxisMotion(GamepadAxis axis, float value) {
    if (static_cast<int>(axis) >= kGamepadAxisCount) return;
    // NaN is tested first because std::clamp would pass it through: its comparisons with NaN are
    // all false. The value travels in position.x, so 1.5 is queued as (1, 0).
    Queue(EventKind::PadAxis, static_cast<int>(axis), Vec2(std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f), 0));
}

// ---------------------------------------------------------------- the input step

void Input::InputStep() {
    // Last frame's edges go; what is still held stays held.
    for (auto& k : _keys) k &= kHeld;
    for (auto& b : _buttons) b &= kHeld;
    for (auto& b : _padButtons) b &= kHeld;
    _mouseDelta = Vec2(0);
    _wheel = Vec2(0);
    // Ended touches go before the queue is applied, so a deferred TouchDown with the same id finds
    // no old entry and starts a new touch.
    std::erase_if(_touches, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& t : _touches) {
        t.phase = TouchPhase::Stationary;
        t.delta = Vec2(0);
    }

    // Applying never queues, so the queue can be swapped out and refilled with what
    // waits; events fed later land behind those, keeping their order.
    _work.clear();
    // The loop reads _work while deferred events are pushed to _queue. Pushing into the vector
    // being iterated could reallocate it and invalidate the loop.
    _work.swap(_queue);
    // Blocks last for one step only; otherwise a deferred event could never be retried.
    _blocked.clear();
    for (const Event& e : _work) {
        if (e.kind == EventKind::ReleaseAll) {
            // Expands into releases of what is held now; each may wait like any other.
            for (int k = 0; k < kKeyCount; ++k)
                if (_keys[k] & kHeld) {
                    const Event up{EventKind::KeyUp, k, {}};
                    if (!Apply(up)) _queue.push_back(up);
                }
            for (int b = 0; b < kMouseButtonCount; ++b)
                if (_buttons[b] & kHeld) {
                    // The release carries the current mouse position, so letting go adds no
                    // movement.
                    const Event up{EventKind::MouseUp, b, _mousePosition};
                    if (!Apply(up)) _queue.push_back(up);
                }
            for (std::size_t i = 0, n = _touches.size(); i < n; ++i) {
                const Touch t = _touches[i];
                // The mouse finger is left to the release of the left button, since ApplyTouch
                // ignores its id.
                if (t.id == kMouseFingerId || t.phase == TouchPhase::Ended) continue;
                const Event up{EventKind::TouchUp, t.id, t.position};
                if (!Apply(up)) _queue.push_back(up);
            }
            LetGoOfPad();
            continue;
        }
        if (!Apply(e)) _queue.push_back(e);
    }

    // The mouse finger goes when the mouse stops standing in for touch.
    if (!_mouseIsFinger)
        if (Touch* t = FindLive(kMouseFingerId)) t->phase = TouchPhase::Ended;
}

// Picks the event's channel, then its handler. On false the caller must push the event back to
// _queue, as nothing else keeps it.
bool Input::Apply(const Event& e) {
    std::int64_t channel = 0;
    switch (e.kind) {
        case EventKind::KeyDown:
        case EventKind::KeyUp: channel = Channel(kKeyChannel, e.code); break;
        case EventKind::TouchDown:
        case EventKind::TouchMove:
        case EventKind::TouchUp: channel = Channel(kTouchChannel, e.code); break;
        case EventKind::PadButtonDown:
        case EventKind::PadButtonUp: channel = Channel(kPadButtonChannel, e.code); break;
        case EventKind::PadAxis:
        case EventKind::PadConnected:
        case EventKind::PadDisconnected: channel = Channel(kPadChannel, 0); break;
        // Moves, wheel and all mouse buttons share one channel. A move fed after a waiting release
        // therefore waits too, and the release still happens at its own position.
        default: channel = Channel(kMouseChannel, 0); break;
    }
    // Take two taps of one key fed together: down, up, down, up. The first up waits, and without
    // this test the second down would be swallowed as a repeat. With it, the events land in four
    // successive frames.
    if (std::find(_blocked.begin(), _blocked.end(), channel) != _blocked.end()) return false;
    bool applied = true;
    switch (e.kind) {
        case EventKind::KeyDown:
        case EventKind::KeyUp: applied = ApplyKey(e); break;
        case EventKind::TouchDown:
        case EventKind::TouchMove:
        case EventKind::TouchUp: applied = ApplyTouch(e); break;
        case EventKind::PadButtonDown:
        case EventKind::PadButtonUp:
        case EventKind::PadAxis:
        case EventKind::PadConnected:
        case EventKind::PadDisconnected: applied = ApplyPad(e); break;
        default: applied = ApplyMouse(e); break;
    }
    if (!applied) _blocked.push_back(channel);
    return applied;
}

// Shared by keys and pad buttons. A press takes the byte from 0 to 3 (held and pressed), and the
// next step masks it to 1. A release makes it 4 (released), and the step after that clears it to
// 0. A true result can also mean that the event changed nothing and is used up.
bool Input::ApplyEdge(std::uint8_t& k, bool down) {
    if (down) {
        if (k & kHeld) return true;       // a repeat, or a lost release
        if (k & kReleased) return false;  // released this frame: the press is next frame's
        k = kHeld | kPressed;
    } else {
        // A release without a press, such as a key that went down before the window had focus, is
        // dropped.
        if (!(k & kHeld)) return true;
        if (k & kPressed) return false;   // pressed this frame: let it be held for one frame
        k = (k & ~kHeld) | kReleased;
    }
    return true;
}

bool Input::ApplyKey(const Event& e) {
    return ApplyEdge(_keys[static_cast<std::size_t>(e.code)], e.kind == EventKind::KeyDown);
}

bool Input::ApplyPad(const Event& e) {
    switch (e.kind) {
        case EventKind::PadButtonDown:
        case EventKind::PadButtonUp:
            return ApplyEdge(_padButtons[static_cast<std::size_t>(e.code)], e.kind == EventKind::PadButtonDown);
        // Axis motion, connects and disconnects always return true, so their channel is never
        // blocked. With several motions of one axis in a step, the last one wins.
        case EventKind::PadAxis: _padAxes[static_cast<std::size_t>(e.code)] = e.position.x; return true;
        case EventKind::PadConnected: ++_gamepads; return true;
        case EventKind::PadDisconnected:
            // An unmatched disconnect is ignored, which keeps the count from going negative.
            if (_gamepads == 0) return true;
            // The pad's own releases may never come: none is left to send them.
            if (--_gamepads == 0) LetGoOfPad();
            return true;
        default: return true;
    }
}

// Used by ReleaseAll and by the last pad's disconnect. A button pressed in this very step stays
// held for one frame, as its release is requeued, while the axes drop to 0 at once.
void Input::LetGoOfPad() {
    for (int b = 0; b < kGamepadButtonCount; ++b)
        if (_padButtons[static_cast<std::size_t>(b)] & kHeld) {
            const Event up{EventKind::PadButtonUp, b, {}};
            if (!Apply(up)) _queue.push_back(up);
        }
    _padAxes.fill(0);
}

void Input::MoveMouseTo(Vec2 position) {
    // Adds up over the step: moves from (0, 0) to (3, 0) and then (5, 1) leave a delta of (5, 1).
    _mouseDelta += position - _mousePosition;
    _mousePosition = position;
    if (_mouseIsFinger)
        if (Touch* t = FindLive(kMouseFingerId)) {
            if (t->position == position) return;
            t->delta += position - t->position;
            t->position = position;
            // Began is kept even if the finger moves in its first frame, so code that waits for
            // Began does not miss it; the movement still shows in delta.
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        }
}

bool Input::ApplyMouse(const Event& e) {
    switch (e.kind) {
        case EventKind::MouseMove: MoveMouseTo(e.position); return true;
        case EventKind::Wheel: _wheel += e.position; return true;
        case EventKind::MouseDown: {
            std::uint8_t& b = _buttons[static_cast<std::size_t>(e.code)];
            // The refusal comes before MoveMouseTo; otherwise the pointer would jump to the
            // position of a click that has not happened yet.
            if (b & kReleased) return false;
            MoveMouseTo(e.position);
            if (b & kHeld) return true;
            b = kHeld | kPressed;
            // The finger is added after the move above, so it begins with a zero delta. FindLive
            // guards against a second touch with the same id.
            if (_mouseIsFinger && e.code == static_cast<int>(MouseButton::Left) &&
                !FindLive(kMouseFingerId))
                _touches.push_back({kMouseFingerId, e.position, e.position, Vec2(0), TouchPhase::Began});
            return true;
        }
        case EventKind::MouseUp: {
            std::uint8_t& b = _buttons[static_cast<std::size_t>(e.code)];
            if (b & kPressed) return false;
            MoveMouseTo(e.position);
            if (!(b & kHeld)) return true;
            b = (b & ~kHeld) | kReleased;
            if (e.code == static_cast<int>(MouseButton::Left))
                if (Touch* t = FindLive(kMouseFingerId)) t->phase = TouchPhase::Ended;
            return true;
        }
        default: return true;
    }
}

// Keeps at most one entry per finger id. A down waits while the old touch is still shown as Ended,
// and an up waits while the touch is Began, so each phase is seen for a frame.
bool Input::ApplyTouch(const Event& e) {
    if (e.code == kMouseFingerId) return true;  // reserved for the mouse
    auto same = [&](const Touch& t) { return t.id == e.code; };
    auto it = std::find_if(_touches.begin(), _touches.end(), same);
    Touch* t = it == _touches.end() ? nullptr : &*it;
    switch (e.kind) {
        case EventKind::TouchDown:
            if (t && t->phase == TouchPhase::Ended) return false;  // lifted this frame
            if (!t) {
                _touches.push_back({e.code, e.position, e.position, Vec2(0), TouchPhase::Began});
                return true;
            }
            [[fallthrough]];  // already down: a lost lift, read as a move
        case EventKind::TouchMove:
            if (!t || t->phase == TouchPhase::Ended || t->position == e.position) return true;
            t->delta += e.position - t->position;
            t->position = e.position;
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            return true;
        case EventKind::TouchUp:
            if (!t || t->phase == TouchPhase::Ended) return true;
            if (t->phase == TouchPhase::Began) return false;  // began this frame
            // The lift may carry a last movement, which is added to the delta of the Ended frame.
            t->delta += e.position - t->position;
            t->position = e.position;
            t->phase = TouchPhase::Ended;
            return true;
        default: return true;
    }
}

// Skips ended touches, unlike FindTouch, which still returns a touch in its last frame. The
// pointer goes stale when _touches grows or shrinks, so use it at once.
Touch* Input::FindLive(int id) {
    for (Touch& t : _touches)
        if (t.id == id && t.phase != TouchPhase::Ended) return &t;
    return nullptr;
}

// ---------------------------------------------------------------- state

bool Input::AnyKeyHeld() const {
    return std::any_of(_keys.begin(), _keys.end(), [](std::uint8_t k) { return k & kHeld; });
}

bool Input::AnyKeyPressed() const {
    return std::any_of(_keys.begin(), _keys.end(), [](std::uint8_t k) { return k & kPressed; });
}

const Touch& Input::GetTouch(int index) const {
    assert(index >= 0 && index < TouchCount());
    // Where asserts are compiled out, a bad index is logged and answered with this shared default
    // touch, so the returned reference is still valid.
    static const Touch none{};
    if (index < 0 || index >= TouchCount()) {
        Log::Error(Str("Input::GetTouch(", index, ") with ", TouchCount(), " touches"));
        return none;
    }
    return _touches[static_cast<std::size_t>(index)];
}

const Touch* Input::FindTouch(int id) const {
    for (const Touch& t : _touches)
        if (t.id == id) return &t;
    return nullptr;
}

Vec2 Input::GamepadStickValue(GamepadStick stick) const {
    const bool left = stick == GamepadStick::Left;
    const Vec2 raw(GamepadAxisValue(left ? GamepadAxis::LeftX : GamepadAxis::RightX),
                   GamepadAxisValue(left ? GamepadAxis::LeftY : GamepadAxis::RightY));
    const float length = std::sqrt(raw.x * raw.x + raw.y * raw.y);
    // Also catches a centred stick when the dead zone is 0, which would otherwise divide by a zero
    // length below.
    if (!(length > _stickDeadZone)) return Vec2(0);
    // Radial, not per axis: a per-axis zone snaps diagonals to the nearest axis.
    const float scaled = std::min((length - _stickDeadZone) / (1 - _stickDeadZone), 1.0f);
    return raw * (scaled / length);
}

void Input::SetStickDeadZone(float fraction) {
    // The 0.95 limit keeps the divisor 1 - _stickDeadZone in GamepadStickValue well above 0.
    _stickDeadZone = std::isnan(fraction) ? 0.25f : std::clamp(fraction, 0.0f, 0.95f);
}

// ---------------------------------------------------------------- axes

Input::Axis* Input::FindAxis(std::string_view name) {
    for (Axis& a : _axes)
        if (a.name == name) return &a;
    return nullptr;
}

const Input::Axis* Input::FindAxis(std::string_view name) const {
    for (const Axis& a : _axes)
        if (a.name == name) return &a;
    return nullptr;
}

float Input::GetAxis(std::string_view name) const {
    const Axis* a = FindAxis(name);
    if (!a) {
        if (std::find(_unknownAxes.begin(), _unknownAxes.end(), name) == _unknownAxes.end()) {
            // Remembering the name keeps a lookup made every frame from logging every frame.
            _unknownAxes.emplace_back(name);
            Log::Warning(Str("Input: no axis named '", name, "'; it reads 0"));
        }
        return 0;
    }
    auto any = [this](const std::vector<Key>& keys) {
        return std::any_of(keys.begin(), keys.end(), [this](Key k) { return IsHeld(k); });
    };
    // Each side counts once however many of its keys are held: D and Right together give 1, while
    // D and A cancel to 0.
    const float keys = (any(a->positive) ? 1.0f : 0.0f) - (any(a->negative) ? 1.0f : 0.0f);
    float pad = (IsHeld(a->padPositive) ? 1.0f : 0.0f) - (IsHeld(a->padNegative) ? 1.0f : 0.0f);
    switch (a->padAxis) {
        // Stick components go through GamepadStickValue because the radial dead zone needs both
        // axes of the stick, even when only one is bound.
        case GamepadAxis::LeftX: pad += GamepadStickValue(GamepadStick::Left).x; break;
        case GamepadAxis::LeftY: pad += GamepadStickValue(GamepadStick::Left).y; break;
        case GamepadAxis::RightX: pad += GamepadStickValue(GamepadStick::Right).x; break;
        case GamepadAxis::RightY: pad += GamepadStickValue(GamepadStick::Right).y; break;
        case GamepadAxis::LeftTrigger:
        case GamepadAxis::RightTrigger: pad += GamepadAxisValue(a->padAxis); break;
        default: break;
    }
    // Clamped only after summing, so opposite sources offset each other: a widget at 0.5 with a
    // negative key held gives -0.5, and a stick at 0.8 plus the D-pad gives 1, not 1.8.
    return std::clamp(a->widget + keys + pad, -1.0f, 1.0f);
}

void Input::SetAxis(std::string_view name, float value) {
    Axis* a = FindAxis(name);
    if (!a) {
        // The gamepad fields are left out and keep their Count defaults, so a new axis starts with
        // no pad binding.
        _axes.push_back({std::string(name), {}, {}, 0});
        a = &_axes.back();
    }
    // NaN from a degenerate joystick vector would stick forever; read it as rest.
    a->widget = value == value ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

// Replaces both key lists as a whole; an empty list leaves that side without keys. An existing
// gamepad binding is kept.
void Input::DefineAxis(std::string name, std::vector<Key> positive, std::vector<Key> negative) {
    Axis* a = FindAxis(name);
    if (!a) {
        _axes.push_back({std::move(name), {}, {}, 0});
        a = &_axes.back();
    }
    a->positive = std::move(positive);
    a->negative = std::move(negative);
}

// Replaces the whole pad binding, so a call that changes one button must pass the other button and
// the axis again.
void Input::BindGamepad(std::string_view name, GamepadAxis axis, GamepadButton positive, GamepadButton negative) {
    Axis* a = FindAxis(name);
    if (!a) {
        _axes.push_back({std::string(name), {}, {}, 0});
        a = &_axes.back();
    }
    a->padAxis = axis;
    a->padPositive = positive;
    a->padNegative = negative;
}

}  // namespace engine
