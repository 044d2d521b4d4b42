// Trading the landing pistol for a weapon lying on the ground: the bot picks one near
// it (within 10 m, else 40 m, else anywhere), walks there, claims it within about
// 2.65 m, pauses briefly, equips it and hands control back. A weapon taken by someone
// else on the way makes it choose again.
#pragma once

#include "engine/core/Content.h"
#include "game/ai/ILogic.h"
#include "game/ai/ReachWatch.h"

class WeaponItem;

namespace AIModule {

enum class LookGunStates : int { GoingToGun = 0, SmallPause = 1, Taking = 2, IdleHardcode = 3 };
const char* ToString(LookGunStates s);

class LookForGunLogic : public ILogic {
public:
    engine::Handle<EnemyController> _ec;
    engine::Vec2 _smallIdlePause{0.1f, 0.4f};  // seconds between claiming and equipping
    float _lookingGunDistFirstly = 10;         // horizontal
    float _lookingGunDist = 40;
    engine::ObjectRef _selectedWeapon;
    engine::Handle<WeaponItem> _item;
    LookGunStates _state = LookGunStates::GoingToGun;
    engine::RoutineHandle _idleCor;
    float _pickDist = 7;  // squared horizontal distance of the claim
    ReachWatch _reach;    // weapons it could not walk to, in this run

    // Holds a weapon, and it is the landing pistol.
    static bool CanGetThisLogic(EnemyController& ec);
    void InitLogic(EnemyController& ec) override;
    void TickLogic(float delta) override;
    void EndLogic() override;

    void FindAndSelectWeapon();

private:
    engine::Routine PickPause();
};

}  // namespace AIModule
