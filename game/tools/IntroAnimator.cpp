#include "game/tools/IntroAnimator.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

void IntroAnimator::Read(engine::FieldReader& r) {
    r.Field("IntroObjects", IntroObjects);
    r.Field("Delay", Delay);
    Delay = std::max(Delay, 0.0f);
}

void IntroAnimator::OnEnable() {
    for (const engine::ObjectRef& o : IntroObjects)
        if (engine::SceneObject* obj = o.Get()) obj->SetActive(false);
    // Switching only the component off and on leaves its routine running: the intro
    // starts over rather than playing twice over itself.
    StopRoutine(_intro);
    _intro = StartRoutine(Intro());
}

engine::Routine IntroAnimator::Intro() {
    for (std::size_t i = 0; i < IntroObjects.size(); ++i) {
        engine::SceneObject* obj = IntroObjects[i].Get();
        if (!obj) continue;
        obj->SetActive(true);
        co_await engine::Wait::Seconds(Delay);
        // Looked up again: the object may have gone while it was shown.
        if (engine::SceneObject* shown = IntroObjects[i].Get()) shown->SetActive(false);
    }
}
