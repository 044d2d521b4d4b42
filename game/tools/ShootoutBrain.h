// A scripted fighter for the arena: arms its character with a weapon template and,
// every frame, turns to the nearest living character and shoots at it when the line of
// fire is clear; when a wall is in the way it sidesteps until it is not, and it walks
// back in when the red zone closes on it. Stands in for the bots' brain where only the
// combat itself is being watched. Its parachute folds
// away once it has landed, or died; at death its gun goes down with the body.
#pragma once

#include "engine/core/Content.h"

class CharacterParameters;
class WeaponController;

class ShootoutBrain : public engine::Component {
public:
    COMPONENT_TYPE("ShootoutBrain")
    void Read(engine::FieldReader& r) override;

    engine::TemplateRef Weapon;     // the gun to hold
    engine::ObjectRef HandSocket;   // where the gun sits
    float Range = 60;               // metres; farther characters are ignored
    float AimHeight = 1.2f;         // aim this high above the target's feet
    float TurnSpeed = 240;          // degrees per second
    engine::ObjectRef Chute;        // folded away on landing
    float MoveSpeed = 2.5f;         // metres per second on foot

    // On a bot template: the bot's own body and brain stay off, this fighter drives it.
    void Awake() override;
    void Start() override;
    void Update() override;

    WeaponController* Held() const;

private:
    // Landed: the body has stopped sinking for a few frames.
    bool Landed();
    void FoldChute();
    void DropGun();
    // Walks along `direction` (horizontal, any length up to 1) and tells the pose.
    void Walk(const engine::Vec3& direction);

    engine::Handle<CharacterParameters> _cp;
    int _stillFrames = 0;
    bool _chuteFolded = false;
    bool _gunDropped = false;
    float _side = 1;          // which way to sidestep a wall
    float _blockedFor = 0;    // seconds sidestepping one way
    float _flipAfter = 3;     // seconds before turning back
    engine::Handle<WeaponController> _weapon;
};
