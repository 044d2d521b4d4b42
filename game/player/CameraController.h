// The player's camera rig: three framings of the camera (falling, walking, the win),
// each a socket pose and, for the first two, a far clipping distance. It has no frame
// work of its own: every change is a set of tweens started by one call, on game time
// and with the default easing; a new call does not stop the tweens of an earlier one.
#pragma once

#include "engine/core/Camera.h"
#include "engine/core/Content.h"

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
    bool InWinPose() const { return _winPose; }

private:
    void MoveTo(const CameraParameters& params, float duration, bool clip);

    bool _winPose = false;
};
