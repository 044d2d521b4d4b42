// Spins its object about its own up axis: a turning prop.
#pragma once

#include "engine/core/Content.h"

namespace Tarvik {

class Rotater : public engine::Component {
public:
    COMPONENT_TYPE("Tarvik.Rotater")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    float rotateSpeed = 30;  // degrees per second of game time
};

}  // namespace Tarvik
