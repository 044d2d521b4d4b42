// The windowed game's watching camera: follows a living character from behind and
// above (Tab: the next one; when it dies, the next one after a moment), or flies
// free (F toggles; WASD to move, Q/E down/up, Shift faster, arrows or the right mouse
// button to look). Runs on real time, so it keeps working when the game is paused.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class CharacterParameters;

class SpectatorCamera : public engine::Component {
public:
    COMPONENT_TYPE("SpectatorCamera")

    float followDistance = 6.5f;  // metres behind the character
    float followHeight = 2.6f;    // metres above its feet, below a parachute
    float freeSpeed = 15;       // metres per second
    float lookSpeed = 90;       // degrees per second with the arrow keys
    int startAt = 0;            // roster index of the first one followed (0: the player)

    void Start() override;
    void LateUpdate() override;

    bool Free() const { return _free; }
    CharacterParameters* Target() const;
    // Follows the next living character after the current one, in roster order.
    void NextTarget();

private:
    void Follow(float dt);
    void Fly(float dt);

    engine::Handle<CharacterParameters> _target;
    bool _free = false;
    int _skipsLeft = 0;   // of startAt, still to skip once someone is there
    float _deadFor = 0;  // seconds the followed character has been dead
    float _yaw = 0, _pitch = 25;
};
