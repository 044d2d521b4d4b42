// A marker over a pickup that spins about the world's up axis (a turn in 5 s) and
// pulses its scale (to 7.5 in 2 s, to 10 in 2 s), both for ever from its first frame.
// Each loop restarts from the pose the marker had then, so author it at scale 10 for
// a pulse without a jump.
#pragma once

#include "engine/core/Component.h"

class ItemMarker : public engine::Component {
public:
    COMPONENT_TYPE("ItemMarker")
    void Start() override;
};
