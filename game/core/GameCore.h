// Marks its scene object to survive scene loads as soon as it is created.
#pragma once

#include "engine/core/Component.h"

class GameCore : public engine::Component {
public:
    COMPONENT_TYPE("GameCore")
    void Awake() override;
};
