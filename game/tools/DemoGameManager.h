// The staged headshot of the demonstration scene, played from a desktop keyboard: key 1
// brings the first enemy in; key 2 fires the scripted shot. The shot freezes the
// shooter's animation, hides the health bar, knocks the head back, shows the bullet and
// the hit, and 0.8 s of game time later ramps the time scale down to a standstill in
// about half a second of real time. Once the scene is nearly still the camera glides
// to its socket on real time, so it keeps moving after everything else has stopped.
#pragma once

#include "engine/core/Content.h"
#include "engine/core/Routine.h"

namespace engine {
class Rigidbody;
}

class DemoGameManager : public engine::Component {
public:
    COMPONENT_TYPE("DemoGameManager")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    engine::ObjectRef enemy1;                // shown on key 1
    engine::ObjectRef enemy2;                // placed in the scene; no key acts on it
    engine::ObjectRef bullet;                // shown with the shot
    engine::ObjectRef CameraSocket;          // the camera's end pose
    engine::ObjectRef Camera;                // the camera that moves there
    engine::ObjectRef HealthBar;             // hidden by the shot
    engine::ObjectRef Player;                // its animators (and its children's) stop
    engine::Handle<engine::Rigidbody> Head;  // pushed by the shot
    engine::ObjectRef HitPos;                // its forward axis is the shot's direction
    engine::ObjectRef HitFX;                 // shown with the shot

    static constexpr float kHeadImpulse = 70;      // newton-seconds
    static constexpr float kSlowMotionDelay = 0.8f; // game seconds from the shot to the ramp
    static constexpr float kRampSpeed = 2;         // time scale lost per real second
    static constexpr float kCameraStartScale = 0.3f; // the camera sets off below this time scale
    static constexpr float kCameraSpeed = 0.5f;    // share of the way per real second

    bool SlowMotionRunning() const { return _slowMotion.Running(); }
    bool CameraMoving() const { return _cameraMove.Running(); }

private:
    void Shoot();
    engine::Routine SlowMotion();
    engine::Routine MoveCamera();

    engine::RoutineHandle _slowMotion;
    engine::RoutineHandle _cameraMove;
};
