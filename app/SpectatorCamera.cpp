/*
 * Moves the camera once a frame in LateUpdate, either easing it behind a living character or
 * flying it by keyboard and mouse. Both modes share the yaw and pitch: Follow writes them back
 * after aiming, so Fly carries on from the view last shown. NextTarget alone changes whom the
 * camera follows, and it is reached from Start, from Tab and from Follow when the target is
 * missing or has been dead for a while.
 */
#include "app/SpectatorCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"

using engine::Input;
using engine::Key;
using engine::Vec3;

CharacterParameters* SpectatorCamera::Target() const { return _target.Get(); }

void SpectatorCamera::Start() {
    const Vec3 e = GetTransform().EulerAngles();
    _yaw = e.y;
    // Brings the angle into a signed range, so 350 becomes -10 and the limits in Fly apply to it
    // properly.
    _pitch = e.x > 180 ? e.x - 360 : e.x;
    // Only stored here, because the roster may still be empty; Follow uses the skips up once it
    // has a target.
    _skipsLeft = startAt;
    NextTarget();
}

void SpectatorCamera::NextTarget() {
    // Looked up, not made: a scene without a roster (the walking scenario) has no one to follow.
    const CharactersManager* roster = GetWorld().FindObjectOfType<CharactersManager>();
    if (!roster || roster->Characters.empty()) return;
    const auto& list = roster->Characters;
    // Start after the current target (or at the player, who comes first).
    std::size_t start = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == _target) start = i + 1;
    // Goes once round the list from there. With five characters and the target at index 3, the
    // order is 4, 0, 1, 2, 3. If nobody else is alive, the target stays as it was.
    for (std::size_t k = 0; k < list.size(); ++k) {
        CharacterParameters* c = list[(start + k) % list.size()].Get();
        if (c && !c->death && c != _target.Get()) {
            _target = engine::Handle<CharacterParameters>(c);
            _deadFor = 0;
            return;
        }
    }
}

void SpectatorCamera::LateUpdate() {
    const float dt = engine::Time::RealDeltaTime();
    if (Input* in = Input::Current()) {
        if (in->WasPressed(Key::F)) _free = !_free;
        if (in->WasPressed(Key::Tab)) {
            // Tab also ends free flight, so the newly chosen character is shown at once.
            _free = false;
            NextTarget();
        }
    }
    if (_free)
        Fly(dt);
    else
        Follow(dt);
}

void SpectatorCamera::Follow(float dt) {
    CharacterParameters* c = _target.Get();
    if (!c) {
        NextTarget();
        c = _target.Get();
        if (!c) return;
    }
    // The first one followed: skip on to the one asked for, once the roster is made.
    for (; _skipsLeft > 0; --_skipsLeft) NextTarget();
    // NextTarget may have changed the handle, so the pointer is fetched again.
    c = _target.Get();
    // The time adds up only while the target is dead, and NextTarget resets it. After 2.5 s the
    // camera moves on, or stays if there is no one else.
    if (c->death && (_deadFor += dt) > 2.5f) NextTarget();
    c = _target.Get();
    const engine::Transform& t = c->GetTransform();
    Vec3 back = -t.Forward();
    // Without its height the direction depends only on the character's heading. One facing
    // straight up or down leaves a zero vector, which the fixed direction below replaces.
    back.y = 0;
    back = engine::NormalizedOrZero(back);
    if (back == Vec3(0)) back = {0, 0, -1};
    const Vec3 focus = t.Position() + Vec3(0, 1.5f, 0);
    const Vec3 want = t.Position() + back * followDistance + Vec3(0, followHeight, 0);
    engine::Transform& cam = GetTransform();
    // Ease toward the spot behind the character; a jump on a new target is fine.
    const float k = 1 - std::exp(-5 * dt);
    // The exponential makes the easing independent of the frame rate: at 60 frames a second, k is
    // about 0.08 of the remaining way. Beyond 40 m the camera jumps instead of gliding across the
    // map.
    const Vec3 pos = glm::distance(cam.Position(), want) > 40 ? want : cam.Position() + (want - cam.Position()) * k;
    cam.SetPosition(pos);
    cam.LookAt(focus);
    const Vec3 e = cam.EulerAngles();
    _yaw = e.y;
    _pitch = e.x > 180 ? e.x - 360 : e.x;
}

void SpectatorCamera::Fly(float dt) {
    Input* in = Input::Current();
    if (!in) return;
    if (in->IsHeld(Key::Left)) _yaw -= lookSpeed * dt;
    if (in->IsHeld(Key::Right)) _yaw += lookSpeed * dt;
    if (in->IsHeld(Key::Up)) _pitch -= lookSpeed * dt;
    if (in->IsHeld(Key::Down)) _pitch += lookSpeed * dt;
    if (in->IsHeld(engine::MouseButton::Right)) {
        const engine::Vec2 d = in->MouseDelta();
        // Not multiplied by dt, because the mouse delta is already the movement of one frame.
        _yaw += d.x * 0.2f;
        _pitch -= d.y * 0.2f;  // y grows upward, and a positive pitch looks down
    }
    // Stopping short of 90 degrees keeps the view from tipping over the vertical.
    _pitch = std::clamp(_pitch, -89.0f, 89.0f);
    engine::Transform& cam = GetTransform();
    cam.SetEulerAngles({_pitch, _yaw, 0});
    Vec3 move(0);
    if (in->IsHeld(Key::W)) move += cam.Forward();
    if (in->IsHeld(Key::S)) move -= cam.Forward();
    if (in->IsHeld(Key::D)) move += cam.Right();
    if (in->IsHeld(Key::A)) move -= cam.Right();
    if (in->IsHeld(Key::E)) move += engine::kUp;
    if (in->IsHeld(Key::Q)) move -= engine::kUp;
    const float speed = freeSpeed * (in->IsHeld(Key::LeftShift) ? 3.0f : 1.0f);
    // Normalising keeps diagonal flight as fast as straight flight, and opposite keys cancel to no
    // movement. With the default speed, Shift gives 15 * 3 = 45 m/s.
    cam.Translate(engine::NormalizedOrZero(move) * (speed * dt), engine::Space::World);
}
