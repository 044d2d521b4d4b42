/*
 * Start launches the Sampling routine, which hands frame-rate readings to Sample; Sample keeps the
 * vote count and calls OptimizeGame or UnoptimizeGame. One count serves both directions, and
 * _isOptimized decides which readings add to it. The two switch methods return at once when the
 * scene is already in the wanted mode, so a repeated call does no harm.
 */
#include "game/tools/SceneOptimizationManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiSystem.h"
#include "game/tools/FpsCounter.h"

void SceneOptimizationManager::Read(engine::FieldReader& r) {
    r.Field("FpsCounter", FpsCounterRef);
    r.Field("TargetFPS", TargetFPS);
    r.Field("CheckDelay", CheckDelay);
    r.Field("MaxTimesPerSwitch", MaxTimesPerSwitch);
    r.Field("Light", LightRef);
    r.Field("Environments", Environments);
    // Runs after the field is read, so a stored 0 or negative number becomes 1: a switch on the
    // first vote.
    MaxTimesPerSwitch = std::max(MaxTimesPerSwitch, 1);
}

void SceneOptimizationManager::Start() {
    if (!GetWorld().GetService<engine::UiSystem>()) return;  // nothing is drawn: nothing to guard
    if (!FpsCounterRef) {
        engine::Log::Warning("Attention! There is no frame-rate counter attached to :" + Name());
        return;
    }
    StartRoutine(Sampling());
}

engine::Routine SceneOptimizationManager::Sampling() {
    co_await engine::Wait::Seconds(kStartDelay);
    for (;;) {
        co_await engine::Wait::Seconds(CheckDelay);
        // The counter is looked up anew each round; if it is gone, the sample is skipped and the
        // loop goes on.
        if (const FpsCounter* counter = FpsCounterRef.Get()) Sample(counter->Fps());
    }
}

void SceneOptimizationManager::Sample(float fps) {
    // A rate exactly at the target is no vote in either mode and so lowers the count.
    const bool towardsSwitch = _isOptimized ? fps > TargetFPS : fps < TargetFPS;
    if (!towardsSwitch) {
        _curTimesPerSwitch = std::max(_curTimesPerSwitch - 1, 0);
        return;
    }
    // With a limit of 6, five slow samples and one fast one leave 4, so two more slow ones switch.
    if (++_curTimesPerSwitch < MaxTimesPerSwitch) return;
    // Cleared so that switching back needs the full number of votes again.
    _curTimesPerSwitch = 0;
    if (_isOptimized)
        UnoptimizeGame();
    else
        OptimizeGame();
}

void SceneOptimizationManager::OptimizeGame() {
    if (_isOptimized) return;
    _isOptimized = true;
    for (const engine::ObjectRef& o : Environments)
        if (engine::SceneObject* obj = o.Get()) obj->SetActive(false);
    if (engine::Light* light = LightRef.Get()) light->shadows = engine::ShadowMode::None;
}

void SceneOptimizationManager::UnoptimizeGame() {
    if (!_isOptimized) return;
    _isOptimized = false;
    for (const engine::ObjectRef& o : Environments)
        if (engine::SceneObject* obj = o.Get()) obj->SetActive(true);
    if (engine::Light* light = LightRef.Get()) light->shadows = engine::ShadowMode::Soft;
}
