// An item a bot can pick up: taking it logs, leaves DropManager::Drops and destroys the
// item. Nothing in the match calls it yet.
#pragma once

#include "engine/core/Component.h"

namespace AIModule {
class EnemyController;
}

class DropItem : public engine::Component {
public:
    COMPONENT_TYPE("DropItem")

    bool Picked = false;

    void Pick(AIModule::EnemyController& en);
};
