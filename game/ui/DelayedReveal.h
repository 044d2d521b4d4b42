// Shows its objects a moment after it becomes active: a panel that would otherwise
// cover the very thing the player just did (the last tutorial target falling) waits
// until it has been seen. Each time it becomes active its objects are hidden, then
// shown together after Delay seconds of game time.
#pragma once

#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Routine.h"

class DelayedReveal : public engine::Component {
public:
    COMPONENT_TYPE("DelayedReveal")
    void Read(engine::FieldReader& r) override;
    void OnEnable() override;

    std::vector<engine::ObjectRef> Objects;  // shown together; unset entries skipped
    float Delay = 1;                         // game seconds [Limit: >= 0]

private:
    engine::Routine Reveal();

    engine::RoutineHandle _reveal;
};
