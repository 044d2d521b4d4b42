// A record of the bots' behaviour table, for tests that build their own table.
#pragma once

#include "game/ai/EnemyLogicStep.h"

namespace ai_tests {

inline AIModule::EnemyLogicStep Step(AIModule::EnemyLogic type, int priority, float minTime = 5,
                                     bool onlyItself = false) {
    AIModule::EnemyLogicStep s;
    s.LogicType = type;
    s.Priority = priority;
    s.MinTimeForNextLogic = minTime;
    s.OnlyChangeItself = onlyItself;
    return s;
}

}  // namespace ai_tests
