/*
 * Poses the player's camera from socket poses and keeps the level out of the walking view. A
 * framing call on CameraController records the framing, then has MoveTo start the tweens and
 * returns at once. CameraClearance reads that framing back in its late update and, while walking,
 * writes the camera's local position itself, along the line from a pivot above the rig to the
 * socket. Both classes write the same transform.
 */
#include "game/player/CameraController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/Tween.h"

void CameraParameters::Read(engine::FieldReader& r) {
    r.Field("ClippingPlane", ClippingPlane);
    r.Field("CameraSocket", CameraSocket);
}

void CameraController::Read(engine::FieldReader& r) {
    r.Field("Confiture", Confiture);
    r.Field("AnimationTime", AnimationTime);
    r.Field("AirParams", AirParams);
    r.Field("LandParams", LandParams);
    r.Field("WinParams", WinParams);
    r.Field("Cam", Cam);
    r.Field("Camera", Camera);
}

engine::Transform* CameraController::CameraTransform() const {
    engine::SceneObject* o = Camera.Get();
    return o ? &o->GetTransform() : nullptr;
}

void CameraController::Start() {
    engine::Transform* cam = CameraTransform();
    const engine::SceneObject* socket = AirParams.CameraSocket.Get();
    if (!cam || !socket) {
        engine::Log::Warning("Attention! The camera rig lacks its camera or air socket on :" + Name());
        return;
    }
    // Only the pose is set here; the far clip first changes with MakeFlying. `_framing` starts as
    // Air, so pose and framing agree from the beginning.
    cam->SetLocalPosition(socket->GetTransform().LocalPosition());
    cam->SetLocalRotation(socket->GetTransform().LocalRotation());
}

// The socket's local pose is read once, when the tweens start, and becomes the camera's local
// pose, so the two must share a parent space to coincide. With `clip` false the far distance is
// left alone.
void CameraController::MoveTo(const CameraParameters& params, float duration, bool clip) {
    engine::Transform* cam = CameraTransform();
    const engine::SceneObject* socket = params.CameraSocket.Get();
    if (!cam || !socket) {
        engine::Log::Warning("Attention! The camera rig lacks its camera or a socket on :" + Name());
        return;
    }
    engine::Tween::MoveLocal(*cam, socket->GetTransform().LocalPosition(), duration);
    engine::Tween::RotateLocal(*cam, socket->GetTransform().LocalRotation(), duration);
    if (engine::Camera* lens = Cam.Get(); lens && clip)
        engine::Tween::To([lens] { return lens->farClip; }, [lens](float v) { lens->farClip = v; },
                          params.ClippingPlane, duration)
            .SetTarget(lens);
}

void CameraController::MakeFlying() {
    _framing = Framing::Air;
    MoveTo(AirParams, AnimationTime, true);
}

void CameraController::MakeWalking() {
    _framing = Framing::Walk;
    MoveTo(LandParams, AnimationTime, true);
}

void CameraController::StopEndGame() {
    _framing = Framing::Win;
    MoveTo(WinParams, 1.0f, false);
}

const CameraParameters& CameraController::FramingParams() const {
    switch (_framing) {
        case Framing::Air: return AirParams;
        case Framing::Walk: return LandParams;
        case Framing::Win: return WinParams;
    }
    return AirParams;
}

bool CameraController::Settled() const { return GetWorld().GetClock().gameTime >= _settledAt; }

void CameraClearance::Read(engine::FieldReader& r) {
    r.Field("Rig", Rig);
    r.Field("PivotHeight", PivotHeight);
    r.Field("Margin", Margin);
    r.Field("MinDistance", MinDistance);
    r.Field("ReturnSpeed", ReturnSpeed);
}

void CameraClearance::LateUpdate() {
    CameraController* rig = Rig.Get();
    engine::Transform* cam = rig ? rig->CameraTransform() : nullptr;
    const engine::SceneObject* socket = rig ? rig->FramingParams().CameraSocket.Get() : nullptr;
    auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    if (!cam || !socket || !physics || rig->CurrentFraming() != CameraController::Framing::Walk || !rig->Settled()) {
        // Forgetting the distance makes the next placement take the allowed one at once instead of
        // easing out from a stale value.
        _distance = -1;
        _blocked = false;
        return;
    }
    const engine::Transform& base = rig->GetTransform();
    const engine::Vec3 pivotLocal{0, PivotHeight, 0};
    const engine::Vec3 wantLocal = socket->GetTransform().LocalPosition();
    const engine::Vec3 pivot = base.TransformPoint(pivotLocal);
    const engine::Vec3 want = base.TransformPoint(wantLocal);
    const float full = glm::distance(pivot, want);
    // Pivot and socket coincide: there is no line to test, and the division by `full` below would
    // break down.
    if (full <= 1e-3f) return;
    float allowed = full;
    // With the socket 4 m from the pivot, a hit at 2 m allows 1.7 m; a hit at 0.5 m gives 0.2,
    // raised to 0.8. The floor is capped at `full` so that it can't push the camera past its
    // socket.
    if (auto hit = physics->Linecast(pivot, want, Mask))
        allowed = std::max(glm::distance(pivot, hit->point) - Margin, std::min(MinDistance, full));
    _blocked = allowed < full;
    // In at once (nothing may stand in the view), back out eased.
    if (_distance < 0 || allowed < _distance)
        _distance = allowed;
    else
        _distance = std::min(allowed, _distance + ReturnSpeed * engine::Time::DeltaTime());
    // Distances are in world space, the placement in the rig's: only their ratio is used. 1.7 of 4
    // m puts the camera 0.425 of the way out.
    cam->SetLocalPosition(pivotLocal + (wantLocal - pivotLocal) * (_distance / full));
}

void CameraController::StartConfiture() {
    if (engine::SceneObject* c = Confiture.Get()) c->SetActive(true);
}

void CameraController::EndConfiture() {
    engine::SceneObject* c = Confiture.Get();
    if (!c) return;
    for (engine::ParticleSystem* ps : c->GetComponentsInChildren<engine::ParticleSystem>(true))
        ps->emissionEnabled = false;
}
