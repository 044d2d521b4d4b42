// An intro: each time it becomes active, its objects are hidden and then shown one
// at a time, each alone for Delay seconds of game time, in list order; all are hidden
// at the end.
#pragma once

#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Routine.h"

class IntroAnimator : public engine::Component {
public:
    COMPONENT_TYPE("IntroAnimator")
    void Read(engine::FieldReader& r) override;
    void OnEnable() override;

    std::vector<engine::ObjectRef> IntroObjects;  // shown in this order; unset entries skipped
    float Delay = 0.5f;                           // game seconds each one is shown [Limit: >= 0]

    bool Playing() const { return _intro.Running(); }

private:
    engine::Routine Intro();

    engine::RoutineHandle _intro;
};
