// Follows another object's position on the chosen world axes, keeping its own value on
// the others (a shadow that stays on the ground under a jumping figure: CopyX and CopyZ).
#pragma once

#include "engine/core/Content.h"

class CopyPosition : public engine::Component {
public:
    COMPONENT_TYPE("CopyPosition")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    bool CopyX = false;
    bool CopyY = false;
    bool CopyZ = false;
    engine::ObjectRef Target;  // followed; none: stays where it is
};
