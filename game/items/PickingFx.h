// The glow under a weapon lying on the ground: its particle systems and a ground
// sprite. Taking the weapon puts it out and leaves it behind.
#pragma once

#include <vector>

#include "engine/core/Content.h"

namespace engine {
class ParticleSystem;
}

class PickingFx : public engine::Component {
public:
    COMPONENT_TYPE("PickingFx")
    void Read(engine::FieldReader& r) override;
    void Start() override;

    std::vector<engine::Handle<engine::ParticleSystem>> Emissioners;  // found on the first frame
    engine::ObjectRef Spriter;                                        // the ground sprite

    // Emission off (particles out live on), the sprite hidden, and this object taken
    // off its parent without keeping its world pose: its local pose becomes its world
    // pose, so the weapon carries no glow into the hand.
    void HidePicked();

private:
    void Gather();
    bool _gathered = false;
};
