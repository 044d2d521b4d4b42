/*
 * Each tick takes one of two paths, depending on whether the aim module sees a target: stand and
 * fire at its predicted point, or cease fire and run towards an enemy chosen from the roster.
 * _selectedTarget links the two, as a target seen while fighting becomes the one to chase once it
 * is out of sight. SelectTarget replaces an enemy that is dead or gone, and ends the behaviour
 * when there is no other.
 */
#include "game/ai/LookForEnemyLogic.h"

#include "engine/core/Log.h"
#include "game/ai/AIController.h"
#include "game/ai/AimModule.h"
#include "game/ai/EnemyController.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/weapons/WeaponController.h"

namespace AIModule {

bool LookForEnemyLogic::CanGetThisLogic(EnemyController& ec) {
    if (!ec.CurrentWeapon.Get()) return false;
    // Sight is tried first, so a visible target is enough even when the roster has nobody within
    // range.
    if (AimModule* aim = ec.Aim.Get(); aim && aim->TickFindTarget()) return true;
    const CharactersManager* roster = CharactersManager::Instance();
    const CharacterParameters* self = ec.Params.Get();
    return roster && self && !roster->GetClosest(*self, _lookForTargetsDist).empty();
}

void LookForEnemyLogic::InitLogic(EnemyController& ec) {
    _ec = engine::Handle<EnemyController>(&ec);
    _seeAndStartFire = ec.GetWorld().GetRandom().Range(0.3f, 0.6f);
    if (AIController::DEBUG_MODE) engine::Log::Message("Initing LookForEnemyLogic on: " + ec.Name());
}

void LookForEnemyLogic::EndLogic() {
    EnemyController* ec = _ec.Get();
    if (!ec) return;
    ec->ClearMoveOrder();
    if (WeaponController* w = ec->CurrentWeapon.Get()) w->EndFiring();
}

void LookForEnemyLogic::TickLogic(float delta) {
    EnemyController* ec = _ec.Get();
    if (!ec) return;
    AimModule* aim = ec->Aim.Get();
    WeaponController* weapon = ec->CurrentWeapon.Get();
    const bool seen = aim && aim->TickFindTarget();
    if (seen) {
        // The reaction time runs down only while a target is seen, and the early return leaves the
        // running order in force meanwhile. A draw of 0.4 s lasts about 20 frames of 0.02 s.
        // Nothing but InitLogic refills it, so a target seen again later is fired at without
        // delay.
        if (_seeAndStartFire > 0) {
            _seeAndStartFire -= delta;
            if (_seeAndStartFire > 0) return;
        }
        _selectedTarget = aim->GetTarget() ? engine::Handle<CharacterParameters>(aim->GetTarget()) : _selectedTarget;
        ec->SetFiring(true);
        if (weapon) weapon->SetTarget(aim->GetPosition());
        ec->ClearMoveOrder();
        if (weapon) weapon->StartFiring();
        return;
    }
    if (weapon) weapon->EndFiring();
    ec->SetFiring(false);
    if (!SelectTarget()) return;
    const CharacterParameters* target = _selectedTarget.Get();
    if (!target) return;
    const engine::Vec3 targetPos = target->GetTransform().Position();
    const engine::Vec3 d = engine::NormalizedOrZero(targetPos - ec->GetTransform().Position());
    const float r = ec->GetWorld().GetRandom().Range(1.0f, 4.0f);
    // The stopping distance is drawn again each frame. With the enemy 20 m away and r at 3, the
    // bot heads for a point 17 m along the line; at 2 m, the same r puts the point 1 m behind the
    // bot.
    ec->SayMoveToTarget(targetPos - d * r);
}

bool LookForEnemyLogic::SelectTarget() {
    // A living target is kept however far it runs, as the distance limit applies only to a new
    // choice.
    if (const CharacterParameters* t = _selectedTarget.Get(); t && t->CurrentHealth > 0) return true;
    EnemyController* ec = _ec.Get();
    const CharactersManager* roster = CharactersManager::Instance();
    const CharacterParameters* self = ec ? ec->Params.Get() : nullptr;
    std::vector<CharacterParameters*> list;
    if (roster && self) list = roster->GetClosest(*self, _lookForTargetsDist);
    if (!list.empty()) {
        CharacterParameters* chosen = list[ec->GetWorld().GetRandom().Index(list.size())];
        _selectedTarget = engine::Handle<CharacterParameters>(chosen);
        if (AIController::DEBUG_MODE)
            engine::Log::Message("Selected new enemy: " + ec->Name() + " " + chosen->Name());
        return true;
    }
    _selectedTarget = {};
    if (ec) {
        if (AIController::DEBUG_MODE) engine::Log::Message("no available enemy: " + ec->Name());
        ec->EndCurrentLogicItself();
    }
    return false;
}

}  // namespace AIModule
