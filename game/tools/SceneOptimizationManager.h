// Keeps a scene playable on a slow device: every CheckDelay seconds it samples the
// recent frame rate; TimesPerSwitch net votes below the target switch the scene to a
// cheaper look (the environment objects hidden, the light's shadows off), as many net
// votes above it switch back. A vote the other way takes one away, so a rate that
// wavers about the target never flickers the scene. Only where frames are drawn (a
// window's interface exists): a headless run's frame rate says nothing of a device.
#pragma once

#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Routine.h"

namespace engine {
class Light;
}
class FpsCounter;

class SceneOptimizationManager : public engine::Component {
public:
    COMPONENT_TYPE("SceneOptimizationManager")
    void Read(engine::FieldReader& r) override;
    void Start() override;

    engine::Handle<FpsCounter> FpsCounterRef;    // the measured frame rate
    float TargetFPS = 20;                        // the threshold
    float CheckDelay = 0.3f;                     // seconds between samples
    int MaxTimesPerSwitch = 6;                   // net votes that switch the mode [Limit: >= 1]
    engine::Handle<engine::Light> LightRef;      // whose shadows go in the cheaper mode
    std::vector<engine::ObjectRef> Environments; // hidden in the cheaper mode

    static constexpr float kStartDelay = 2;      // seconds before the first sample's wait

    void OptimizeGame();
    void UnoptimizeGame();
    // One sample of the frame rate `fps` (the routine takes one every CheckDelay).
    void Sample(float fps);

    bool IsOptimized() const { return _isOptimized; }
    int Votes() const { return _curTimesPerSwitch; }

private:
    engine::Routine Sampling();

    bool _isOptimized = false;
    int _curTimesPerSwitch = 0;
};
