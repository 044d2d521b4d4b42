// The recent frame rate: frames over the last Window seconds of real frame time, so a
// spell of slow frames shows within a fraction of a second and one long frame does not
// swing it. Fed by the World's real frame time each frame; tests feed frames directly.
#pragma once

#include <deque>

#include "engine/core/Content.h"

class FpsCounter : public engine::Component {
public:
    COMPONENT_TYPE("FpsCounter")
    void Read(engine::FieldReader& r) override;
    void Update() override;

    float Window = 0.5f;  // seconds of real frame time averaged [Limit: > 0]

    // One frame of `seconds` real time (Update calls this).
    void AddFrame(float seconds);
    // Frames per second over the window; 0 before the first frame.
    float Fps() const;

private:
    std::deque<float> _frames;
    double _sum = 0;
};
