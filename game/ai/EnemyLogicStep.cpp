/*
 * Converts behaviour names to EnemyLogic values and back through one table, and reads selection
 * records from content. A new enumerator needs a row there, or it cannot be parsed and prints as
 * "?".
 */
#include "game/ai/EnemyLogicStep.h"

#include <array>
#include <utility>

namespace AIModule {

namespace {
constexpr std::array<std::pair<const char*, EnemyLogic>, 6> kNames{{
    {"Idle", EnemyLogic::Idle},
    {"LookForGun", EnemyLogic::LookForGun},
    {"LookForEnemy", EnemyLogic::LookForEnemy},
    {"RunInZone", EnemyLogic::RunInZone},
    {"CollectDrop", EnemyLogic::CollectDrop},
    {"CollectHealing", EnemyLogic::CollectHealing},
}};
}  // namespace

// Needs the exact spelling, case included; on failure `out` keeps its old value.
bool ParseEnum(std::string_view name, EnemyLogic& out) {
    for (const auto& [n, v] : kNames)
        if (name == n) {
            out = v;
            return true;
        }
    return false;
}

// The unnamed argument only picks the overload. The views point at string literals, so they stay
// valid after the call.
std::vector<std::string_view> EnumNames(EnemyLogic) {
    std::vector<std::string_view> out;
    for (const auto& [n, v] : kNames) out.push_back(n);
    return out;
}

const char* ToString(EnemyLogic logic) {
    for (const auto& [n, v] : kNames)
        if (v == logic) return n;
    return "?";
}

void EnemyLogicStep::Read(engine::FieldReader& r) {
    r.Field("Priority", Priority);
    r.Field("LogicType", LogicType);
    r.Field("MinTimeForNextLogic", MinTimeForNextLogic);
    r.Field("OnlyChangeItself", OnlyChangeItself);
}

}  // namespace AIModule
