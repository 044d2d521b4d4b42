/*
 * Runs the zone as two chained routines: ShowZone waits out ShowTime, restores the configured
 * radius and starts Shrink. Both write CurrentRadius, which IsInside tests and the view is told to
 * draw.
 */
#include "game/core/RedZoneController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/RedZoneView.h"

void RedZoneController::Read(engine::FieldReader& r) {
    r.Field("View", View);
    r.Field("CurrentRadius", CurrentRadius);
    r.Field("ShowTime", ShowTime);
    r.Field("Anim", Anim);
    r.Field("ChangeRadiusMultiplier", ChangeRadiusMultiplier);
    r.Field("DamagePerSec", DamagePerSec);
}

void RedZoneController::Start() {
    _startedTime = engine::Time::GameTime();
    engine::Log::Message("RedZoneController.gameobject.name: " + Name());
    StartRoutine(ShowZone());
}

engine::Routine RedZoneController::ShowZone() {
    engine::Transform& t = GetTransform();
    t.SetPosition({0, t.Position().y, 0});
    // Saved first, since the next line overwrites the configured radius.
    const float realRadius = CurrentRadius;
    CurrentRadius = 1000;  // nobody is outside until the zone shows
    co_await engine::Wait::Seconds(ShowTime);
    CurrentRadius = realRadius;
    if (RedZoneView* view = View.Get()) {
        view->ShowRedzone();
        view->ChangeRadius(CurrentRadius);
        StartRoutine(Shrink());
    }
}

engine::Routine RedZoneController::Shrink() {
    while (CurrentRadius > 5) {
        // Counted from Start, not from the showing, so with ShowTime 20 the curve is first read at
        // about 20 s. A curve value of 2 with multiplier 1 takes 0.4 m off per step.
        const float t = engine::Time::GameTime() - _startedTime;
        CurrentRadius += Anim.Evaluate(t) * ChangeRadiusMultiplier * -0.2f;
        if (RedZoneView* view = View.Get()) view->ChangeRadius(CurrentRadius);
        co_await engine::Wait::Seconds(0.2f);
    }
}

void RedZoneController::EndGameStop() { StopAllRoutines(); }

engine::Vec3 RedZoneController::Center() const { return GetTransform().Position(); }

bool RedZoneController::IsInside(const engine::Vec3& position) const {
    engine::Vec3 d = position - Center();
    // Height is dropped, and a point exactly on the edge counts as inside.
    d.y = 0;
    return glm::dot(d, d) <= CurrentRadius * CurrentRadius;
}
