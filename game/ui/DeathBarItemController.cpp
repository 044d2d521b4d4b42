/*
 * Fills a kill-feed entry and runs its lifetime as a routine. InitItem sets the labels and
 * picture, activates the object and starts Life; Expire swaps that routine for one without the
 * wait. Life raises _shrinking, which the feed reads to tell full-size entries from those on their
 * way out.
 */
#include "game/ui/DeathBarItemController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace UI::DeathBar {

void DeathBarItemController::Read(engine::FieldReader& r) {
    r.Field("KillerLabel", _killerLabel);
    r.Field("DeathLabel", _deathLabel);
    r.Field("WeapImg", _weapImg);
    r.Field("EnemyCol", _enemyCol);
    r.Field("PlayerCol", _playerCol);
}

void DeathBarItemController::InitItem(const std::string& killer, const std::string& target, const std::string& weap,
                                      float lifeTime, bool killerPlayer, bool deathPlayer) {
    if (engine::Text* t = _killerLabel.Get()) {
        t->text = killer;
        t->color = killerPlayer ? _playerCol : _enemyCol;
        t->Object().SetActive(!killer.empty());
    }
    if (engine::Text* t = _deathLabel.Get()) {
        t->text = target;
        t->color = deathPlayer ? _playerCol : _enemyCol;
    }
    if (engine::Image* img = _weapImg.Get()) img->SetSprite(weap);
    Object().SetActive(true);
    // Under an inactive parent no routine starts, and Expire then does nothing.
    if (Object().ActiveInHierarchy()) _life = StartRoutine(Life(lifeTime));
}

void DeathBarItemController::Expire() {
    if (_shrinking || !_life.Running()) return;
    StopRoutine(_life);
    _life = StartRoutine(Life(0));
}

engine::Routine DeathBarItemController::Life(float lifeTime) {
    if (lifeTime > 0) co_await engine::Wait::Seconds(lifeTime);
    _shrinking = true;
    while (true) {
        const float x = GetTransform().LocalScale().x;
        // Written as a negation so that a NaN scale also ends the entry instead of looping for
        // ever.
        if (!(x > 0.1f)) {
            GetWorld().Destroy(&Object());
            co_return;
        }
        co_await engine::Wait::EndOfFrame();
        // At 60 frames a second each step takes off about 0.033, so 1 falls to 0.1 in about 27
        // frames.
        GetTransform().SetLocalScale(engine::Vec3(1) * (x - 2 * engine::Time::DeltaTime()));
    }
}

}  // namespace UI::DeathBar
