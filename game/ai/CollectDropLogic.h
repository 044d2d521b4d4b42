// Two bot behaviours of one shape: go to a box and open it. CollectDropLogic goes for
// loot boxes (while unarmed or holding the landing pistol, when a hand-placed one lies
// within 25 m); opening one drops a weapon the gun behaviour can fetch.
// CollectHealingBoxLogic goes for healing boxes, whatever the bot holds; opening one
// gives the bot nothing. Both choose a box nearby (else any generated one on the map),
// walk to it, turn to it within 2 m, open it within about 1.41 m after a short pause
// and hand control back; with nothing to collect they stand by 0.6 to 2.2 s.
//
// A box opened by someone else during the pause makes the bot choose again, and the
// pause stops with it: the new box gets a pause of its own when the bot reaches it,
// so a bot never opens a box from across the map.
#pragma once

#include <vector>

#include "engine/core/Content.h"
#include "game/ai/ILogic.h"
#include "game/ai/ReachWatch.h"

class BoxController;
class HealthBoxController;

namespace AIModule {

enum class LookDropStates : int { GoingToBox = 0, SmallPause = 1, Taking = 2, IdleHardcode = 3 };

class CollectBoxLogic : public ILogic {
public:
    engine::Handle<EnemyController> _ec;
    engine::Vec2 _smallIdlePause{0.2f, 0.8f};  // seconds before opening
    static inline float _lookingDropDist = 25;  // horizontal
    engine::ObjectRef _selectedDrop;
    LookDropStates _state = LookDropStates::GoingToBox;
    engine::RoutineHandle _hardCor;
    engine::RoutineHandle _idleCor;
    float _lookDist = 4;  // squared horizontal distance: turn to the box
    float _pickDist = 2;  // squared horizontal distance: open it
    ReachWatch _reach;    // boxes it could not walk to, in this run
    // Crates stand on the mesh as obstacles: the agent walks right up to the snapped
    // destination (its usual reach would stop it out of opening distance).
    static constexpr float kBoxReach = 0.1f;

    void InitLogic(EnemyController& ec) override;
    void TickLogic(float delta) override;
    void EndLogic() override;

protected:
    // The hand-placed boxes of the kind near a point, and a generated one anywhere.
    virtual std::vector<engine::ObjectRef> Nearby(const engine::Vec3& at) const = 0;
    virtual engine::ObjectRef AnyOnTheMap() const = 0;
    // The chosen box's component is there (and remembered), and whether it is open.
    virtual bool TakeItem(engine::SceneObject* box) = 0;
    virtual bool Opened(const engine::SceneObject* box) const = 0;  // or not a box of the kind
    virtual bool ItemGone() const = 0;
    virtual bool ItemOpened() const = 0;
    virtual void OpenItem() = 0;
    // After a re-choice in a tick: go on with the new box in the same tick.
    virtual bool GoOnAfterRechoice() const = 0;

private:
    bool OnlyOpenedNearby(const engine::Vec3& at) const;
    float _savedReach = -1;  // the agent's own reach, given back at the end
    engine::Routine HardcodeCheckLogic();
    engine::Routine PickPause();
    void StopRoutines();
};

class CollectDropLogic : public CollectBoxLogic {
public:
    // Unarmed or holding the landing pistol, and a closed hand-placed loot box within 25 m.
    static bool CanGetThisLogic(EnemyController& ec);

protected:
    std::vector<engine::ObjectRef> Nearby(const engine::Vec3& at) const override;
    engine::ObjectRef AnyOnTheMap() const override;
    bool TakeItem(engine::SceneObject* box) override;
    bool Opened(const engine::SceneObject* box) const override;
    bool ItemGone() const override;
    bool ItemOpened() const override;
    void OpenItem() override;
    bool GoOnAfterRechoice() const override { return true; }

private:
    engine::Handle<::BoxController> _item;
};

class CollectHealingBoxLogic : public CollectBoxLogic {
public:
    // A hand-placed healing box within 25 m; the bot's health is not asked.
    static bool CanGetThisLogic(EnemyController& ec);

protected:
    std::vector<engine::ObjectRef> Nearby(const engine::Vec3& at) const override;
    engine::ObjectRef AnyOnTheMap() const override;
    bool TakeItem(engine::SceneObject* box) override;
    bool Opened(const engine::SceneObject* box) const override;
    bool ItemGone() const override;
    bool ItemOpened() const override;
    void OpenItem() override;
    bool GoOnAfterRechoice() const override { return false; }

private:
    engine::Handle<::HealthBoxController> _item;
};

}  // namespace AIModule
