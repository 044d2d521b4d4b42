/*
 * A small state machine: InitLogic chooses a weapon and orders the walk, TickLogic watches over
 * the walk, and the PickPause routine claims the weapon, waits, sets Taking and equips it.
 * InitLogic is also the restart when a choice falls through, so it can run several times before
 * the behaviour ends. The weapons excluded in _reach outlast those restarts, which keeps the bot
 * from returning to one it could not get to. The tick and the routine share _state,
 * _selectedWeapon and _item.
 */
#include "game/ai/LookForGunLogic.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/ai/AIController.h"
#include "game/ai/EnemyController.h"
#include "game/ai/LogicSupport.h"
#include "game/items/DropManager.h"
#include "game/items/WeaponItem.h"
#include "game/weapons/WeaponController.h"

namespace AIModule {

const char* ToString(LookGunStates s) {
    switch (s) {
        case LookGunStates::GoingToGun: return "GoingToGun";
        case LookGunStates::SmallPause: return "SmallPause";
        case LookGunStates::Taking: return "Taking";
        case LookGunStates::IdleHardcode: return "IdleHardcode";
    }
    return "?";
}

bool LookForGunLogic::CanGetThisLogic(EnemyController& ec) {
    const WeaponController* w = ec.CurrentWeapon.Get();
    return w && w->Weap == WeaponName::Glock;
}

void LookForGunLogic::FindAndSelectWeapon() {
    _selectedWeapon = {};
    EnemyController* ec = _ec.Get();
    DropManager* drops = DropManager::Instance();
    if (!ec || !drops) return;
    const engine::Vec3 here = ec->GetTransform().Position();
    std::vector<engine::ObjectRef> list = drops->GetClosestWeapon(here, _lookingGunDistFirstly);
    // Filtering comes before the empty test, so a near circle holding only excluded weapons counts
    // as empty and the wider one is searched.
    _reach.Filter(list);
    if (list.empty()) {
        list = drops->GetClosestWeapon(here, _lookingGunDist);
        _reach.Filter(list);
    }
    if (!list.empty()) {
        DebugLog("Ai.LookForGunLogic.Closest weapons count: " + std::to_string(list.size()) + " ");
        _selectedWeapon = list[ec->GetWorld().GetRandom().Index(list.size())];
    } else {
        _selectedWeapon = drops->GetRandomWeapon();
        if (_reach.Excluded(_selectedWeapon)) {  // any other on the map, then
            // Filter erases from the list it is given, so it works on a copy and the manager's own
            // list stays whole.
            std::vector<engine::ObjectRef> rest = drops->Guns;
            _reach.Filter(rest);
            _selectedWeapon = drops->GetRandom(rest);
        }
    }
}

void LookForGunLogic::InitLogic(EnemyController& ec) {
    _ec = engine::Handle<EnemyController>(&ec);
    DebugLog("Ai.LookForGunLogic.Initing LookForGun logic on " + ec.Name());
    FindAndSelectWeapon();
    engine::SceneObject* weapon = _selectedWeapon.Get();
    if (weapon) {
        _state = LookGunStates::GoingToGun;
        _item = engine::Handle<WeaponItem>(weapon->GetComponent<WeaponItem>());
        // Clears the standing time of the previous walk but not the exclusions.
        _reach.Reset();
        DebugLog("Ai.LookForGunLogic.Ordered to go and pick it! " + ec.Name() + " " + weapon->Name());
        ec.SayMoveToTarget(weapon->GetTransform().Position());
        return;
    }
    // The state is set before control is handed back, so a tick that still arrives does nothing.
    _state = LookGunStates::IdleHardcode;
    ec.EndCurrentLogicItself();
}

void LookForGunLogic::TickLogic(float delta) {
    EnemyController* ec = _ec.Get();
    if (!ec) return;
    engine::SceneObject* weapon = _selectedWeapon.Get();
    WeaponItem* item = _item.Get();
    DebugLog(std::string("Ai.LookForGunLogic.Tick logic. State:") + ToString(_state) +
          " Weapon:" + (weapon ? weapon->Name() : std::string()) + " ");
    if (_state == LookGunStates::IdleHardcode) return;
    if (_state != LookGunStates::Taking) {
        const engine::SceneObject* owner = item ? item->Owner.Get() : nullptr;
        // The owner test lets the bot's own claim through during SmallPause; a weapon claimed by
        // another, or one that has vanished, starts a new choice. Taking is left out, so losing
        // the weapon object there does not restart the search.
        if (!weapon || !item || (item->Picked && owner != &ec->Object())) {
            InitLogic(*ec);
            return;
        }
    }
    const float d2 = weapon ? HorizontalDistance2(ec->GetTransform().Position(), weapon->GetTransform().Position()) : 0;
    DebugLog("Ai.LookForGunLogic.Going to gun. Cur dist:" + std::to_string(d2) + " and need to start picking " +
          std::to_string(_pickDist));
    switch (_state) {
        case LookGunStates::Taking:
            if (ec->CurrentWeapon.Get()) {
                DebugLog("Ai.LookForGunLogic.Item is took! Ending this! " + ec->Name());
                ec->EndCurrentLogicItself();
            }
            return;
        case LookGunStates::GoingToGun:
            // While the bot is still walking it has made no claim of its own, so a picked item
            // means choosing again.
            if (!item || item->Picked) {
                InitLogic(*ec);
                return;
            }
            // Both sides are squared metres: offsets of 2 and 1.5 give 6.25 and are near enough,
            // while 2 and 2 give 8 and are not.
            if (d2 < _pickDist) {
                DebugLog("Ai.LookForGunLogic.Ordered to take item! " + ec->Name());
                // Leaving GoingToGun at once keeps the next tick from starting a second pause.
                _state = LookGunStates::SmallPause;
                _idleCor = ec->StartRoutine(PickPause());
            } else if (_reach.GaveUp(*ec, delta)) {
                // Out of reach (walled in, or crates cut it off): another one.
                _reach.Exclude(_selectedWeapon);
                InitLogic(*ec);
            }
            return;
        case LookGunStates::SmallPause:
        case LookGunStates::IdleHardcode:
            return;
    }
}

engine::Routine LookForGunLogic::PickPause() {
    EnemyController* ec = _ec.Get();
    WeaponItem* item = _item.Get();
    if (!ec) co_return;
    // The claim: no other bot keeps going for it, and it is off the ground's list.
    if (item) {
        item->SetPicked(ec->Object().Ref());
        if (DropManager* drops = DropManager::Instance()) drops->GunPicked(item->Object().Ref());
    }
    engine::Random& random = ec->GetWorld().GetRandom();
    co_await engine::Wait::Seconds(random.Range(_smallIdlePause.x, _smallIdlePause.y));
    // The bot, and below it the item, are fetched again because either may have been destroyed
    // during the wait; pointers from before it must not be used.
    ec = _ec.Get();
    if (!ec) co_return;
    // Set before equipping, so that the tick looks for a weapon in hand from here on. If the
    // weapon is gone, InitLogic replaces this state with that of a new choice.
    _state = LookGunStates::Taking;
    if (_selectedWeapon.Get() && (item = _item.Get()) != nullptr)
        item->Equip(*ec);
    else
        InitLogic(*ec);
}

void LookForGunLogic::EndLogic() {
    EnemyController* ec = _ec.Get();
    if (!ec) return;
    DebugLog("Ai.LookForGunLogic.Ending LookForGun logic on " + ec->Name());
    ec->ClearMoveOrder();
    // Keeps a pause still under way from equipping the weapon after the behaviour has ended.
    ec->StopRoutine(_idleCor);
    _idleCor = {};
}

}  // namespace AIModule
