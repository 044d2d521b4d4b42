// The player's camera rig: three framings of the camera (falling, walking, the win),
// each a socket pose and, for the first two, a far clipping distance. It has no frame
// work of its own: every change is a set of tweens started by one call, on game time
// and with the default easing; a new call does not stop the tweens of an earlier one.
#pragma once

#include "engine/core/Camera.h"
#include "engine/core/Content.h"

#include <cstdint>

// One framing: where the camera sits and how far it sees.
struct CameraParameters {
    float ClippingPlane = 150;    // far clipping distance, metres
    engine::ObjectRef CameraSocket;  // the camera takes its local position and rotation

    void Read(engine::FieldReader& r);
};

class CameraController : public engine::Component {
public:
    COMPONENT_TYPE("CameraController")
    void Read(engine::FieldReader& r) override;
    // The air framing at once, without a tween: the player starts in the air.
    void Start() override;

    engine::ObjectRef Confiture;   // the results screen's confetti
    float AnimationTime = 0.8f;    // seconds of the fall and walk transitions
    CameraParameters AirParams;
    CameraParameters LandParams;
    CameraParameters WinParams;    // its clipping distance is not used
    engine::Handle<engine::Camera> Cam;
    engine::ObjectRef Camera;      // the camera's transform: moved and shaken

    void MakeFlying();
    void MakeWalking();
    // The victory pose over 1 s, whatever AnimationTime is; the far clip stays.
    void StopEndGame();
    void StartConfiture();
    // Every particle system under the confetti stops emitting; what flies lives on.
    void EndConfiture();

    // The camera's own transform, or null when the rig has none.
    engine::Transform* CameraTransform() const;
    bool InWinPose() const { return _framing == Framing::Win; }

    enum class Framing { Air, Walk, Win };
    Framing CurrentFraming() const { return _framing; }
    // The framing's socket, and whether its tweens have had their time.
    const CameraParameters& FramingParams() const;
    bool Settled() const;

private:
    void MoveTo(const CameraParameters& params, float duration, bool clip);

    Framing _framing = Framing::Air;
    double _settledAt = 0;  // game time the last transition's tweens end
};

// Keeps the walking view clear: when the level stands between the character's head and
// where the walk framing puts the camera, the camera comes in front of it (and goes
// back out, eased, once the line is clear). Only while the walk framing has settled,
// so the framings' own tweens are left alone. On the camera rig, next to its
// CameraController.
class CameraClearance : public engine::Component {
public:
    COMPONENT_TYPE("CameraClearance")
    void Read(engine::FieldReader& r) override;
    void LateUpdate() override;

    engine::Handle<CameraController> Rig;
    float PivotHeight = 1.7f;   // metres above the rig: the line of sight starts here
    float Margin = 0.3f;        // metres kept in front of what blocks the line
    float MinDistance = 0.8f;   // metres from the pivot the camera comes in to at most
    float ReturnSpeed = 4;      // metres a second back out once clear
    std::uint32_t Mask = 1u << 0;  // layers that block the view: the level's (not read from content)

    bool Blocked() const { return _blocked; }

private:
    bool _blocked = false;
    float _distance = -1;  // from the pivot, as last placed; < 0 when not placing
};
