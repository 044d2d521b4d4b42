// Plays the tutorial by itself, for headless runs of the whole game and tests: it reads
// the tutorial's current step and its watchers and does what the step asks, through the
// same axes and buttons a person uses. The match autopilot hands over to it in a scene
// with a tutorial (game/player/Autopilot.h). It draws no random numbers.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

class CharacterController3d;
class TutorialManager;

class TutorialPilot {
public:
    // Seconds of game time it reads a panel before pressing its button.
    static constexpr float kDwell = 1.0f;
    static constexpr float kFightRange = 12;  // metres: walks closer to a target beyond this
    static constexpr float kCloseRange = 3.5f;  // metres: how near it walks to a target it cannot see
    static constexpr float kBlockedAfter = 1.5f;  // seconds facing a target unseen before closing in

    // Step 2 of a frame: the axes it wants.
    engine::Vec2 Axes(engine::World& world, TutorialManager& tutorial);
    // End of the update step: the panel and HUD buttons it presses. Returns the presses.
    int Press(engine::World& world, TutorialManager& tutorial);

private:
    engine::Vec2 WalkTo(const engine::Transform& body, const engine::Vec3& to, float stopAt) const;
    engine::Vec2 Face(const engine::Transform& body, const engine::Vec3& at) const;

    int _dwellStep = -1;
    double _dwellFrom = 0;
    bool _approach = true;
    int _blockedStep = -1;
    float _blockedFor = 0;  // seconds faced the current step's target without seeing it
};
