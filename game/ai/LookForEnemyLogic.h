// Fighting: the bot picks an enemy among the living within 60 m, runs to a point 1 to 4
// m short of it, and once its aim module has seen a target for a short reaction time
// it stops and fires at the predicted aim point until the target is out of sight.
#pragma once

#include "engine/core/Content.h"
#include "game/ai/ILogic.h"

class CharacterParameters;

namespace AIModule {

class LookForEnemyLogic : public ILogic {
public:
    engine::Handle<EnemyController> _ec;
    static inline float _lookForTargetsDist = 60;  // horizontal
    engine::Handle<CharacterParameters> _selectedTarget;
    float _seeAndStartFire = 0.6f;                 // seen seconds before the first shot

    // Armed, and a target in sight or somebody within 60 m. Advances the aim module.
    static bool CanGetThisLogic(EnemyController& ec);
    void InitLogic(EnemyController& ec) override;
    void TickLogic(float delta) override;
    void EndLogic() override;

private:
    // False when nobody is left to fight: the behaviour has handed control back.
    bool SelectTarget();
};

}  // namespace AIModule
