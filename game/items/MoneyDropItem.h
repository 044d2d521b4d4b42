// Money lying where a character died (the vitals show it). The player who walks into
// it gets MoneyCount added to the match's money; a bot walking into it takes it away
// unpaid. Either way the pick-up effect goes with the one who took it and the money
// object is destroyed.
#pragma once

#include "engine/core/Content.h"

namespace engine {
class Collider;
}

class MoneyDropItem : public engine::Component {
public:
    COMPONENT_TYPE("MoneyDropItem")
    void Read(engine::FieldReader& r) override;
    void OnTriggerEnter(engine::Collider& other) override;

    int MoneyCount = 0;
    engine::ObjectRef MoneyPickVFX;  // shown on pickup
};
