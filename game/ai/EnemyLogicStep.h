// One record of the bots' behaviour selection table.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Content.h"

namespace AIModule {

enum class EnemyLogic : int { Idle = 0, LookForGun = 1, LookForEnemy = 2, RunInZone = 3, CollectDrop = 4, CollectHealing = 5 };

bool ParseEnum(std::string_view name, EnemyLogic& out);
std::vector<std::string_view> EnumNames(EnemyLogic);
const char* ToString(EnemyLogic logic);

struct EnemyLogicStep {
    int Priority = 0;                     // higher first; below 0 never chosen
    EnemyLogic LogicType = EnemyLogic::Idle;
    float MinTimeForNextLogic = 5;        // game seconds; negative: no minimum
    bool OnlyChangeItself = false;

    void Read(engine::FieldReader& r);
};

}  // namespace AIModule
