/*
 * Drives a bot's behaviours from two sides: a routine that calls ChangeLogic on a timer, and
 * Update, which ticks the current behaviour or cuts it short once the aim module holds a visible
 * target. ChangeLogic retires the old behaviour, offers the table's entries to TryLogic from the
 * highest priority down, and passes the first one accepted to Install. Ended behaviours wait in
 * _retired until the next Update frees them. StartController has to come first, because without a
 * living _ec nothing is installed.
 */
#include "game/ai/AIController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/ai/AimModule.h"
#include "game/ai/EnemyController.h"
#include "game/ai/CollectDropLogic.h"
#include "game/ai/IdleLogic.h"
#include "game/ai/LookForGunLogic.h"
#include "game/ai/LookForEnemyLogic.h"
#include "game/ai/RunInZoneLogic.h"
#include "game/core/CharactersManager.h"
#include "game/weapons/WeaponController.h"

using engine::Log;
using engine::Str;

namespace AIModule {

void AIController::OnDestroy() {
    // A behaviour's routines run on the body; stop them before the behaviour goes.
    Retire();
}

void AIController::StartController(EnemyController& ec) {
    _ec = engine::Handle<EnemyController>(&ec);
    if (CharactersManager* roster = CharactersManager::Instance()) Logics = roster->Logics;
    StartRoutine(DelayedStartLogic());
}

engine::Routine AIController::DelayedStartLogic() {
    co_await engine::Wait::Seconds(GetWorld().GetRandom().Range(0.1f, 0.3f));
    ChangeLogic(false);
    // Started only after the first selection, so the loop's first wait can already use the chosen
    // record's time.
    StartRoutine(ChangeLogicIdleUpdater());
}

engine::Routine AIController::ChangeLogicIdleUpdater() {
    while (true) {
        // Read afresh on each round: a record with a time of 5 waits 5 s, while a negative time or
        // no record gives a random 1 to 3 s.
        const float wait = SelectedLogic && SelectedLogic->MinTimeForNextLogic >= 0
                               ? SelectedLogic->MinTimeForNextLogic
                               : GetWorld().GetRandom().Range(1.0f, 3.0f);
        co_await engine::Wait::Seconds(wait);
        ChangeLogic(true);
    }
}

bool AIController::CheckIfCanChange() const {
    if (!SelectedLogic) return true;
    // The timer cannot replace such a behaviour; only ChangeLogic(false) does, since it skips this
    // check.
    if (SelectedLogic->OnlyChangeItself) return false;
    return engine::Time::GameTime() - _logicSelectTime >= SelectedLogic->MinTimeForNextLogic;
}

void AIController::Retire() {
    if (!_curLogic) return;
    _curLogic->EndLogic();
    _retired.push_back(std::move(_curLogic));
}

std::unique_ptr<ILogic> AIController::TryLogic(EnemyLogic type, EnemyController& ec, bool& known) {
    known = true;
    // An override replaces the built-in type entirely: one that lacks canRun or make counts as a
    // refusal and does not fall back to the switch.
    if (auto it = Overrides.find(type); it != Overrides.end()) {
        if (!it->second.canRun || !it->second.canRun(ec)) return nullptr;
        return it->second.make ? it->second.make() : nullptr;
    }
    switch (type) {
        case EnemyLogic::Idle:
            return IdleLogic::CanGetThisLogic() ? std::make_unique<IdleLogic>() : nullptr;
        case EnemyLogic::LookForEnemy:
            return LookForEnemyLogic::CanGetThisLogic(ec) ? std::make_unique<LookForEnemyLogic>() : nullptr;
        case EnemyLogic::RunInZone: {
            const engine::Vec3 point = RunInZoneLogic::CanGetThisLogic(ec);
            // The test returns the destination itself, and the zero vector stands for a refusal.
            if (point == engine::Vec3(0)) return nullptr;
            auto logic = std::make_unique<RunInZoneLogic>();
            logic->SetDestination(point);
            return logic;
        }
        case EnemyLogic::LookForGun:
            return LookForGunLogic::CanGetThisLogic(ec) ? std::make_unique<LookForGunLogic>() : nullptr;
        case EnemyLogic::CollectDrop:
            return CollectDropLogic::CanGetThisLogic(ec) ? std::make_unique<CollectDropLogic>() : nullptr;
        case EnemyLogic::CollectHealing:
            return CollectHealingBoxLogic::CanGetThisLogic(ec) ? std::make_unique<CollectHealingBoxLogic>() : nullptr;
    }
    known = false;
    return nullptr;
}

// InitLogic may call ChangeLogic again, so it comes last: the nested call must find this behaviour
// in _curLogic to retire it, and a record stored afterwards would overwrite the nested choice.
void AIController::Install(std::unique_ptr<ILogic> logic, const EnemyLogicStep* record, EnemyController& ec) {
    ++_selections;
    ILogic* raw = logic.get();
    _curLogic = std::move(logic);
    if (record)
        SelectedLogic = *record;
    else if (_depth > kMaxSelectionDepth)
        SelectedLogic.reset();
    raw->InitLogic(ec);
}

void AIController::ChangeLogic(bool needCheck) {
    if (needCheck && !CheckIfCanChange()) {
        // Say Update installs a record with a time of 5 at 3 s, while the timer is still due at 5
        // s. Only 2 s have passed, so it is refused and the clock restarts; the wake at 10 s
        // measures 5 s and passes.
        _logicSelectTime = engine::Time::GameTime();
        return;
    }
    Retire();
    EnemyController* ec = _ec.Get();
    if (!ec) return;

    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(++d) {}
        ~DepthGuard() { --depth; }
    } guard(_depth);
    if (_depth > kMaxSelectionDepth) {
        // Handed back again and again from inside InitLogic: stand idle for now.
        ++_depthLimitHits;
        if (DEBUG_MODE) Log::Warning("Selections nest too deep; idling on " + ec->Name());
        Install(std::make_unique<IdleLogic>(), nullptr, *ec);
        _logicSelectTime = engine::Time::GameTime();
        return;
    }

    // A copy, because refused entries are erased from it while Logics must stay whole for the next
    // selection.
    std::vector<EnemyLogicStep> working = Logics;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        int best = -1;
        std::size_t bestIndex = working.size();
        // Strictly greater, so the earlier entry wins a tie and negative priorities are never
        // picked. Priorities 3, 5, 5 are tried as the first 5, the second 5, then 3.
        for (std::size_t i = 0; i < working.size(); ++i)
            if (working[i].Priority > best) {
                best = working[i].Priority;
                bestIndex = i;
            }
        if (bestIndex == working.size()) {
            Log::Error("SOME BAD NEW TO AI LOGIC!");
            continue;
        }
        const EnemyLogicStep candidate = working[bestIndex];
        if (DEBUG_MODE)
            Log::Message(Str("The better priority is on :", ToString(candidate.LogicType), " ", ec->Name()));
        bool known = true;
        std::unique_ptr<ILogic> logic = TryLogic(candidate.LogicType, *ec, known);
        if (logic) {
            Install(std::move(logic), &candidate, *ec);
            _logicSelectTime = engine::Time::GameTime();
            return;
        }
        if (known && DEBUG_MODE)
            Log::Message(Str("The better priority is on :", ToString(candidate.LogicType), " can't be selected! ",
                             ec->Name()));
        working.erase(working.begin() + static_cast<std::ptrdiff_t>(bestIndex));
    }
    if (DEBUG_MODE) Log::Warning("This is bad case of Idle AI logic turning on! " + ec->Name());
    Install(std::make_unique<IdleLogic>(), nullptr, *ec);
    _logicSelectTime = engine::Time::GameTime();
}

void AIController::Update() {
    _retired.clear();
    if (!_curLogic) return;
    EnemyController* ec = _ec.Get();
    const EnemyLogic type = CurrentType();
    const bool armed = ec && ec->CurrentWeapon.Get();
    const bool interruptible =
        type != EnemyLogic::LookForGun && type != EnemyLogic::LookForEnemy && type != EnemyLogic::CollectDrop;
    AimModule* aim = ec ? ec->Aim.Get() : nullptr;
    // TickFindTarget also advances the aim module's timers and turns the body, so it stays last:
    // the short circuit keeps it from running for an unarmed bot or one in the three types above.
    if (!interruptible || !armed || !aim || !aim->TickFindTarget()) {
        _curLogic->TickLogic(engine::Time::DeltaTime());
        return;
    }
    if (DEBUG_MODE) Log::Message(Str("While logic was: ", ToString(type), " aimed enemy! "));
    _curLogic->EndLogic();
    // Passing false overrides both the minimum time and OnlyChangeItself. The table still decides
    // what comes next, which may be the same type again.
    ChangeLogic(false);
}

void AIController::Death() {
    // With _curLogic empty, Update does nothing more; stopping the routines keeps the timer from
    // choosing a new behaviour for the dead bot.
    Retire();
    StopAllRoutines();
}

}  // namespace AIModule
