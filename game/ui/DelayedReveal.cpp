#include "game/ui/DelayedReveal.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

void DelayedReveal::Read(engine::FieldReader& r) {
    r.Field("Objects", Objects);
    r.Field("Delay", Delay);
    Delay = std::max(Delay, 0.0f);
}

void DelayedReveal::OnEnable() {
    for (const engine::ObjectRef& o : Objects)
        if (engine::SceneObject* obj = o.Get()) obj->SetActive(false);
    // Its routine outlives a switch of the component alone: one reveal at a time.
    StopRoutine(_reveal);
    _reveal = StartRoutine(Reveal());
}

engine::Routine DelayedReveal::Reveal() {
    co_await engine::Wait::Seconds(Delay);
    for (const engine::ObjectRef& o : Objects)
        if (engine::SceneObject* obj = o.Get()) obj->SetActive(true);
}
