// The rig's beam: a line from its object forward to the first thing it meets (or
// maxLength), pushing a rigid body it touches hitForcePerSecond newtons, with an
// impact effect where it touches that hides while it touches nothing. It damages no one.
// The shooter makes one at its muzzle when the beam weapon fires and parents it to the
// weapon, so it follows the aim; ending the shot destroys it with its impact.
#pragma once

#include "engine/core/Content.h"
#include "engine/render/RenderComponents.h"

namespace Tarvik {

class StandartLaser : public engine::Component {
public:
    COMPONENT_TYPE("Tarvik.StandartLaser")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void Update() override;

    engine::Handle<engine::LineRenderer> liner;  // none: the one on this object
    float hitForcePerSecond = 3000;
    float maxLength = 300;
    engine::TemplateRef impact;
    engine::ObjectRef impactInstance;
    engine::ObjectRef muzzleflash;  // not used
    engine::ObjectRef transf;
};

}  // namespace Tarvik
