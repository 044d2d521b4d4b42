// The transport plane. The roster only holds a reference to it; its flight and drop
// come with the parachute work.
#pragma once

#include "engine/core/Component.h"

class PlaneController : public engine::Component {
public:
    COMPONENT_TYPE("PlaneController")
};
