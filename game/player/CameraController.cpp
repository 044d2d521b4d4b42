#include "game/player/CameraController.h"

#include "engine/core/Log.h"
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
    cam->SetLocalPosition(socket->GetTransform().LocalPosition());
    cam->SetLocalRotation(socket->GetTransform().LocalRotation());
}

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

void CameraController::MakeFlying() { MoveTo(AirParams, AnimationTime, true); }

void CameraController::MakeWalking() { MoveTo(LandParams, AnimationTime, true); }

void CameraController::StopEndGame() {
    _winPose = true;
    MoveTo(WinParams, 1.0f, false);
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
