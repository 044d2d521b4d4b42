// A bot's brain: runs one behaviour at a time and decides when to replace it, by the
// match's shared priority table (CharactersManager::Logics). A behaviour is replaced
// when the periodic timer allows it, when it hands control back itself, or, for an
// armed bot idling, running to the zone or healing, as soon as its aim module sees an
// enemy.
//
// A behaviour that hands control back from inside its own InitLogic makes the
// selection re-enter itself. At most kMaxSelectionDepth selections nest; one deeper
// installs a plain idle behaviour with no record, so the periodic timer tries the
// table again after 1 to 3 s instead of looping.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Content.h"
#include "game/ai/EnemyLogicStep.h"
#include "game/ai/ILogic.h"

namespace AIModule {

class EnemyController;

class AIController : public engine::Component {
public:
    COMPONENT_TYPE("AIModule.AIController")

    static inline bool DEBUG_MODE = false;  // logs the whole bot AI
    static constexpr int kMaxSelectionDepth = 4;
    static constexpr int kMaxAttempts = 50;

    std::vector<EnemyLogicStep> Logics;           // copied from the roster at start
    engine::Handle<EnemyController> _ec;
    std::optional<EnemyLogicStep> SelectedLogic;  // the record of the current behaviour
    std::unique_ptr<ILogic> _curLogic;
    float _logicSelectTime = 0;

    // After landing: take the table, start choosing after 0.1 to 0.3 s.
    void StartController(EnemyController& ec);
    // Ends the current behaviour and selects the next; with needCheck only when the
    // periodic rule allows it (a refusal restarts the clock).
    void ChangeLogic(bool needCheck);
    bool CheckIfCanChange() const;
    void Death();
    void Update() override;
    void OnDestroy() override;

    ILogic* CurrentLogic() const { return _curLogic.get(); }
    // The type being run: the selected record's, or Idle when none is selected (a
    // fallback idle behaviour).
    EnemyLogic CurrentType() const { return SelectedLogic ? SelectedLogic->LogicType : EnemyLogic::Idle; }
    int SelectionsMade() const { return _selections; }
    int DepthLimitHits() const { return _depthLimitHits; }

    // Tests replace a behaviour type with their own: `canRun` is its selection test,
    // `make` creates it.
    struct LogicOverride {
        std::function<bool(EnemyController&)> canRun;
        std::function<std::unique_ptr<ILogic>()> make;
    };
    std::map<EnemyLogic, LogicOverride> Overrides;

private:
    engine::Routine DelayedStartLogic();
    engine::Routine ChangeLogicIdleUpdater();
    // Runs the candidate's selection test; on success returns the new behaviour.
    std::unique_ptr<ILogic> TryLogic(EnemyLogic type, EnemyController& ec, bool& known);
    void Install(std::unique_ptr<ILogic> logic, const EnemyLogicStep* record, EnemyController& ec);
    void Retire();

    // Ended behaviours are kept until no call of theirs can be on the stack: one
    // that hands control back from InitLogic or TickLogic is still running then.
    std::vector<std::unique_ptr<ILogic>> _retired;
    int _depth = 0;
    int _selections = 0;
    int _depthLimitHits = 0;
};

}  // namespace AIModule
