// Marks its scene object to survive scene loads on its first frame.
#pragma once

#include "engine/core/Component.h"

class DontDestroyable : public engine::Component {
public:
    COMPONENT_TYPE("DontDestroyable")
    void Start() override;
};
