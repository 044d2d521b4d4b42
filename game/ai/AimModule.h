// Target finding and predictive aiming, shared by player and bots. For now only its
// presence matters (the vitals switch it off at death); the aiming comes with the
// bot work.
#pragma once

#include "engine/core/Component.h"

namespace AIModule {

class AimModule : public engine::Component {
public:
    COMPONENT_TYPE("AIModule.AimModule")
};

}  // namespace AIModule
