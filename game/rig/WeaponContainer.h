// The sockets of a weapon model: where the sleeve, the magazine, the muzzle, the
// trigger and the hands go, and the drum's visible cartridges. Data only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace Tarvik {

class WeaponContainer : public engine::Component {
public:
    COMPONENT_TYPE("Tarvik.WeaponContainer")
    void Read(engine::FieldReader& r) override;

    engine::ObjectRef sleeveSocket;
    std::vector<engine::ObjectRef> sleeveSocketsAdditional;
    engine::ObjectRef holder;
    std::vector<engine::ObjectRef> holdersAdditional;
    engine::ObjectRef holderSocket;
    std::vector<engine::ObjectRef> holderAdditionalSockets;
    engine::ObjectRef fireSocket;
    std::vector<engine::ObjectRef> fireSocketsAdditional;
    engine::ObjectRef trigger;
    std::vector<engine::ObjectRef> triggersAdditional;
    std::vector<engine::ObjectRef> legs;
    std::vector<engine::ObjectRef> bullets;  // a drum's cartridges, in firing order
    engine::ObjectRef leftHandPosition;
    engine::ObjectRef rightHandPosition;
    engine::ObjectRef holderReloadingPosition;
    std::vector<engine::ObjectRef> holderReloadingPositionAdditional;
};

}  // namespace Tarvik
