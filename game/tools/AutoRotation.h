// Spins its object at a constant rate about its own axes, on game time (a pickup on
// show, a propeller); stands still while the game is frozen.
#pragma once

#include "engine/core/Content.h"

class AutoRotation : public engine::Component {
public:
    COMPONENT_TYPE("AutoRotation")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    engine::Vec3 RotationAngles{0};  // degrees per second about the object's own x, y and z
};
