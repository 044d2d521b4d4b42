/*
 * Walks a bot to a box, pauses beside it and opens it, with one state machine in the base class
 * and the box lists and component access supplied by the two derived classes. InitLogic picks a
 * box and either orders the walk or starts the stand-by routine. TickLogic then watches the
 * distance and the condition of the box, and starts PickPause once the bot is close enough.
 * InitLogic also serves as the re-choice path in mid-run, so it must cope with routines and a
 * changed agent reach left by the previous box. EndLogic stops the routines and restores that
 * reach.
 */
#include "game/ai/CollectDropLogic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/ai/AIController.h"
#include "game/ai/EnemyController.h"
#include "game/ai/LogicSupport.h"
#include "game/items/BoxController.h"
#include "game/items/DropManager.h"
#include "game/items/HealthBoxController.h"
#include "game/weapons/WeaponController.h"

namespace AIModule {

namespace {

// Turns `t` about the vertical towards `target` by at most `maxDegrees`.
void TurnTowards(engine::Transform& t, const engine::Vec3& target, float maxDegrees) {
    // Height is dropped from both vectors, so a box above or below the bot cannot tilt it. With
    // either one near zero length there is no heading to compute, and the turn is skipped.
    const engine::Vec3 to{target.x - t.Position().x, 0, target.z - t.Position().z};
    const engine::Vec3 fwd{t.Forward().x, 0, t.Forward().z};
    if (glm::dot(to, to) < 1e-8f || glm::dot(fwd, fwd) < 1e-8f) return;
    const float want = glm::degrees(std::atan2(to.x, to.z));
    const float have = glm::degrees(std::atan2(fwd.x, fwd.z));
    // Folds the difference into -180 to 180 so the turn takes the short way round: want 170 and
    // have -170 give 340, which becomes -20.
    float delta = std::remainder(want - have, 360.0f);
    delta = std::clamp(delta, -maxDegrees, maxDegrees);
    t.Rotate(engine::kUp, delta, engine::Space::World);
}

}  // namespace

// Draws at random among the reachable nearby boxes, not the nearest one, and falls back to the
// whole map only when that list is empty. Ends in GoingToBox with a walk ordered, or in
// IdleHardcode with the stand-by timer running.
void CollectBoxLogic::InitLogic(EnemyController& ec) {
    _ec = engine::Handle<EnemyController>(&ec);
    DebugLog("Initing CollectDrop logic on " + ec.Name());
    // A re-choice ends the pause that was running for the old box.
    StopRoutines();
    _selectedDrop = {};
    std::vector<engine::ObjectRef> list = Nearby(ec.GetTransform().Position());
    _reach.Filter(list);
    if (!list.empty()) {
        DebugLog("Closest drop count: " + std::to_string(list.size()));
        _selectedDrop = list[ec.GetWorld().GetRandom().Index(list.size())];
    } else {
        _selectedDrop = AnyOnTheMap();
        if (_reach.Excluded(_selectedDrop)) _selectedDrop = {};  // it stands by instead
    }
    engine::SceneObject* box = _selectedDrop.Get();
    // TakeItem does more than test: it stores the component that ItemGone, ItemOpened and OpenItem
    // use later. A box without that component leads to the stand-by below.
    if (box && TakeItem(box)) {
        _state = LookDropStates::GoingToBox;
        _reach.Reset();
        DebugLog("Ordered to go and pick it!");
        if (engine::NavMeshAgent* agent = ec.Agent.Get()) {
            // Saved once per run. After a re-choice the agent already has kBoxReach, and saving
            // that would lose its own value; a negative _savedReach means nothing is saved yet.
            if (_savedReach < 0) _savedReach = agent->ReachDistance();
            agent->SetReachDistance(kBoxReach);
        }
        ec.SayMoveToTarget(box->GetTransform().Position());
        return;
    }
    _selectedDrop = {};
    _state = LookDropStates::IdleHardcode;
    // TickLogic returns at once in IdleHardcode, so this routine is what ends the stand-by.
    _hardCor = ec.StartRoutine(HardcodeCheckLogic());
}

void CollectBoxLogic::TickLogic(float delta) {
    EnemyController* ec = _ec.Get();
    if (!ec || _state == LookDropStates::IdleHardcode) return;
    // Taking is exempt because PickPause is then opening the box itself; its own opened box must
    // not be mistaken for one that somebody else took.
    if (_state != LookDropStates::Taking && (!_selectedDrop.Get() || ItemGone() || ItemOpened())) {
        // Opened boxes stay on the list and may be drawn again; with only open ones
        // near, drawing on would keep the bot standing by them until the timer.
        if (OnlyOpenedNearby(ec->GetTransform().Position())) {
            ec->EndCurrentLogicItself();
            return;
        }
        InitLogic(*ec);
        // Loot boxes go on with the new choice in this tick, healing boxes wait for the next one.
        // A re-choice that ended in stand-by has no box to go on with.
        if (!GoOnAfterRechoice() || _state == LookDropStates::IdleHardcode) return;
    }
    engine::SceneObject* box = _selectedDrop.Get();
    if (!box || _state != LookDropStates::GoingToBox) return;
    const engine::Vec3 at = box->GetTransform().Position();
    // Both thresholds are squared. At a squared distance of 3 the bot turns and keeps walking; at
    // 1.5 it turns and also starts the pause in the same tick.
    const float d2 = HorizontalDistance2(ec->GetTransform().Position(), at);
    if (d2 < _lookDist) {
        DebugLog("Ordered to rotate on item!");
        TurnTowards(ec->GetTransform(), at, 2 * delta);
    }
    if (d2 < _pickDist) {
        DebugLog("Ordered to take item!");
        // Set before the routine starts: the next tick no longer sees GoingToBox and so cannot
        // start a second pause.
        _state = LookDropStates::SmallPause;
        _idleCor = ec->StartRoutine(PickPause());
    } else if (_reach.GaveUp(*ec, delta)) {
        // Must come before InitLogic, whose filter and fallback check both consult the exclusions;
        // otherwise the same unreachable box could be drawn again.
        _reach.Exclude(_selectedDrop);
        InitLogic(*ec);
    }
}

// True only if at least one reachable box is near and all of those are open: two open boxes give
// true, one open and one closed give false. The empty case needs its own test because all_of is
// true for an empty list.
bool CollectBoxLogic::OnlyOpenedNearby(const engine::Vec3& at) const {
    std::vector<engine::ObjectRef> list = Nearby(at);
    _reach.Filter(list);
    if (list.empty()) return false;  // the fallback: any box on the map
    return std::all_of(list.begin(), list.end(), [this](const engine::ObjectRef& r) { return Opened(r.Get()); });
}

engine::Routine CollectBoxLogic::HardcodeCheckLogic() {
    EnemyController* ec = _ec.Get();
    if (!ec) co_return;
    co_await engine::Wait::Seconds(ec->GetWorld().GetRandom().Range(0.6f, 2.2f));
    // The handle is read again because the bot may have gone during the wait.
    if ((ec = _ec.Get()) != nullptr) ec->EndCurrentLogicItself();
}

engine::Routine CollectBoxLogic::PickPause() {
    EnemyController* ec = _ec.Get();
    if (!ec) co_return;
    co_await engine::Wait::Seconds(ec->GetWorld().GetRandom().Range(_smallIdlePause.x, _smallIdlePause.y));
    // The state changes only after the wait, so during SmallPause TickLogic still notices a box
    // that vanished or was opened and chooses another.
    _state = LookDropStates::Taking;
    // Checked once more here, since the box can change between the last tick and the end of the
    // pause.
    if (_selectedDrop.Get() && !ItemGone() && !ItemOpened()) OpenItem();
    co_await engine::Wait::EndOfFrame();
    DebugLog("Item is took! Ending this!");
    if ((ec = _ec.Get()) != nullptr) ec->EndCurrentLogicItself();
}

void CollectBoxLogic::StopRoutines() {
    if (EnemyController* ec = _ec.Get()) {
        ec->StopRoutine(_hardCor);
        ec->StopRoutine(_idleCor);
    }
    _hardCor = {};
    _idleCor = {};
}

// Restores the reach only if one was saved, then resets the marker so the next run saves afresh.
// Stopping the routines keeps a pending pause from opening a box after the behaviour has ended.
void CollectBoxLogic::EndLogic() {
    if (EnemyController* ec = _ec.Get()) {
        DebugLog("Ending CollectDrop logic on " + ec->Name());
        if (engine::NavMeshAgent* agent = ec->Agent.Get(); agent && _savedReach >= 0)
            agent->SetReachDistance(_savedReach);
    }
    _savedReach = -1;
    StopRoutines();
}

// ---------------------------------------------------------------- loot boxes

// Only a closed box counts here. Opened ones stay on the manager's list, and counted
// they made a bot beside an opened box choose this behaviour again and again (nothing
// outranks it) instead of fetching the weapon the box dropped.
bool CollectDropLogic::CanGetThisLogic(EnemyController& ec) {
    if (const WeaponController* w = ec.CurrentWeapon.Get(); w && w->Weap != WeaponName::Glock) return false;
    const DropManager* drops = DropManager::Instance();
    if (!drops) return false;
    for (const engine::ObjectRef& ref : drops->GetClosestDrop(ec.GetTransform().Position(), _lookingDropDist)) {
        const engine::SceneObject* o = ref.Get();
        const BoxController* box = o ? o->GetComponent<BoxController>() : nullptr;
        if (box && !box->Opened) return true;
    }
    return false;
}

// Without a manager the list is empty and AnyOnTheMap gives an empty reference, so InitLogic ends
// in stand-by.
std::vector<engine::ObjectRef> CollectDropLogic::Nearby(const engine::Vec3& at) const {
    const DropManager* drops = DropManager::Instance();
    return drops ? drops->GetClosestDrop(at, _lookingDropDist) : std::vector<engine::ObjectRef>{};
}

engine::ObjectRef CollectDropLogic::AnyOnTheMap() const {
    DropManager* drops = DropManager::Instance();
    return drops ? drops->GetRandomDrop() : engine::ObjectRef{};
}

bool CollectDropLogic::TakeItem(engine::SceneObject* box) {
    _item = engine::Handle<BoxController>(box->GetComponent<BoxController>());
    return _item.Get() != nullptr;
}

// A missing box or component counts as opened, so OnlyOpenedNearby never keeps the bot waiting for
// something it cannot open.
bool CollectDropLogic::Opened(const engine::SceneObject* box) const {
    const BoxController* b = box ? box->GetComponent<BoxController>() : nullptr;
    return !b || b->Opened;
}

bool CollectDropLogic::ItemGone() const { return !_item.Get(); }
// False for a box that has gone, which is why callers test ItemGone as well.
bool CollectDropLogic::ItemOpened() const { return _item.Get() && _item.Get()->Opened; }
void CollectDropLogic::OpenItem() {
    if (BoxController* b = _item.Get()) b->OpenClicked(false);
}

// ---------------------------------------------------------------- healing boxes

bool CollectHealingBoxLogic::CanGetThisLogic(EnemyController& ec) {
    const DropManager* drops = DropManager::Instance();
    return drops && !drops->GetClosestHealing(ec.GetTransform().Position(), _lookingDropDist).empty();
}

std::vector<engine::ObjectRef> CollectHealingBoxLogic::Nearby(const engine::Vec3& at) const {
    const DropManager* drops = DropManager::Instance();
    return drops ? drops->GetClosestHealing(at, _lookingDropDist) : std::vector<engine::ObjectRef>{};
}

engine::ObjectRef CollectHealingBoxLogic::AnyOnTheMap() const {
    DropManager* drops = DropManager::Instance();
    return drops ? drops->GetRandomHealing() : engine::ObjectRef{};
}

// Fills this class's own handle, which the three item methods below read; a failed lookup leaves
// it empty, so ItemGone is then true.
bool CollectHealingBoxLogic::TakeItem(engine::SceneObject* box) {
    _item = engine::Handle<HealthBoxController>(box->GetComponent<HealthBoxController>());
    return _item.Get() != nullptr;
}

bool CollectHealingBoxLogic::Opened(const engine::SceneObject* box) const {
    const HealthBoxController* b = box ? box->GetComponent<HealthBoxController>() : nullptr;
    return !b || b->Opened;
}

bool CollectHealingBoxLogic::ItemGone() const { return !_item.Get(); }
bool CollectHealingBoxLogic::ItemOpened() const { return _item.Get() && _item.Get()->Opened; }
void CollectHealingBoxLogic::OpenItem() {
    if (HealthBoxController* b = _item.Get()) b->OpenClicked(false);
}

}  // namespace AIModule
