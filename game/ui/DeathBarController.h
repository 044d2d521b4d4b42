// The kill feed. Kill lines arrive with the combat work; the match interface already
// holds a reference to it.
#pragma once

#include "engine/core/Component.h"

namespace UI::DeathBar {

class DeathBarController : public engine::Component {
public:
    COMPONENT_TYPE("UI.DeathBar.DeathBarController")
};

}  // namespace UI::DeathBar
