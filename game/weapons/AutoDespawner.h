// Returns a pooled effect to the object pool after its lifetime.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Content.h"

class AutoDespawner : public engine::Component {
public:
    COMPONENT_TYPE("AutoDespawner")
    void Read(engine::FieldReader& r) override;

    float LifeTime = 5;
    engine::Vec2 VFXPositionUp{0, 0};  // bounds of a random upward shift
    float _curLife = 5;
    bool _lifePaused = true;

    void OnEnable() override;
    void Update() override;

private:
    engine::Routine Lift();
};
